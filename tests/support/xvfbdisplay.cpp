#include "xvfbdisplay.h"

#include "processes.h"

#include <QDeadlineTimer>
#include <QtEndian>
#include <QSysInfo>
#include <QHash>

XvfbDisplay::XvfbDisplay()
{
    // The server picks a free display itself and writes its number to the
    // given descriptor once it accepts clients: no race with other servers
    // starting beside it, and no stale socket file taken for a ready one.
    // Without -noreset the server resets each time its last client leaves,
    // as a screenshot tool does between two programs, and a client that
    // connects during that reset is turned away.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1920x1050x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    const QDeadlineTimer deadline(20000);
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(100);
        answer += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = answer.trimmed().toInt(&ok);
    if (ok)
        m_name = QStringLiteral(":%1").arg(number);
}

XvfbDisplay::~XvfbDisplay()
{
    stopServer(m_server, 3000);
}

namespace {

// The screen as xwd dumps it: a header of big-endian 32-bit fields, the
// colour map, then the rows. Xvfb at depth 24 keeps 32-bit pixels in its own
// byte order, which on this machine is QImage's RGB32; anything else is left
// to ImageMagick.
QImage fromXwd(const QByteArray &dump)
{
    enum Field { HeaderSize, Version, Format, Depth, Width, Height, XOffset, ByteOrder, BitmapUnit, BitOrder, Pad,
                 BitsPerPixel, BytesPerLine, VisualClass, RedMask, GreenMask, BlueMask, BitsPerRgb, MapEntries,
                 Colours, Fields = 25 };
    if (dump.size() < Fields * 4)
        return QImage();
    const auto field = [&](int index) { return qFromBigEndian<quint32>(dump.constData() + index * 4); };
    const qint64 width = field(Width);
    const qint64 height = field(Height);
    const qint64 stride = field(BytesPerLine);
    const qint64 pixels = qint64(field(HeaderSize)) + qint64(field(Colours)) * 12;
    const bool rgb32 = QSysInfo::ByteOrder == QSysInfo::LittleEndian && field(ByteOrder) == 0
                       && field(BitsPerPixel) == 32 && field(RedMask) == 0xff0000 && field(GreenMask) == 0xff00
                       && field(BlueMask) == 0xff;
    if (!rgb32 || width <= 0 || height <= 0 || stride < width * 4 || pixels + stride * height > dump.size())
        return QImage();
    QImage image(reinterpret_cast<const uchar *>(dump.constData() + pixels), int(width), int(height), int(stride),
                 QImage::Format_RGB32);
    image = image.copy();
    // The pad byte is whatever the server left; RGB32 wants it opaque.
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xff000000;
    }
    return image;
}

} // namespace

QImage XvfbDisplay::grab() const
{
    QProcess shot;
    shot.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-display"),
                                       m_name});
    if (!shot.waitForFinished(20000))
        return QImage();
    const QByteArray dump = shot.readAllStandardOutput();
    const QImage direct = fromXwd(dump);
    if (!direct.isNull())
        return direct;
    QProcess convert;
    convert.start(QStringLiteral("convert"), {QStringLiteral("xwd:-"), QStringLiteral("png:-")});
    convert.write(dump);
    convert.closeWriteChannel();
    if (!convert.waitForFinished(20000))
        return QImage();
    return QImage::fromData(convert.readAllStandardOutput(), "PNG");
}

QString XvfbDisplay::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString XvfbDisplay::windowOf(qint64 pid) const
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid)})
        .section(QLatin1Char('\n'), 0, 0);
}

QRect XvfbDisplay::geometryOf(const QString &window) const
{
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> values;
    for (const QString &line : shell.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}
