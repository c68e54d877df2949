#include "stubbackend.h"

#include <QQmlEngine>
#include <QVideoSink>

StubBackend::StubBackend(QObject *parent)
    : QObject(parent)
{
}

void StubBackend::registerType()
{
    static const bool registered = [] {
        qmlRegisterUncreatableType<StubBackend>("Pelmora.Backend", 1, 0, "Backend",
                                                QStringLiteral("The test makes the stand-in."));
        return true;
    }();
    Q_UNUSED(registered);
}

QList<QVariantList> StubBackend::callsTo(const QString &name) const
{
    QList<QVariantList> found;
    for (const Call &call : m_calls) {
        if (call.name == name)
            found.append(call.args);
    }
    return found;
}

void StubBackend::emitAllChanged()
{
    emit mediaChanged();
    emit metadataChanged();
    emit errorChanged();
    emit positionChanged();
    emit durationChanged();
    emit seekableChanged();
    emit hasVideoChanged();
    emit statusChanged();
    emit playingChanged();
    emit subtitleTextChanged();
    emit tracksChanged();
    emit chapterChanged();
    emit infoChanged();
    emit playlistChanged();
    emit previewsChanged();
    emit pictureChanged();
    emit rotationChanged();
}

void StubBackend::changeItem(const QVariantMap &properties)
{
    blockSignals(true);
    setProperty("videoSize", QSize(-1, -1));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        setProperty(it.key().toUtf8().constData(), it.value());
    blockSignals(false);
    emitAllChanged();
}

QString StubBackend::chapterAt(qint64 ms)
{
    record(QStringLiteral("chapterAt"), {ms});
    QString title;
    for (const QVariant &chapter : std::as_const(m_chapters)) {
        const QVariantMap map = chapter.toMap();
        if (map.value(QStringLiteral("start")).toLongLong() <= ms)
            title = map.value(QStringLiteral("title")).toString();
    }
    return title;
}

void StubBackend::record(const QString &name, const QVariantList &args)
{
    m_calls.append({name, args});
}

QVariant StubBackend::answer(const QString &name, const QVariantList &args)
{
    record(name, args);
    const auto answerer = m_answerers.constFind(name);
    return answerer != m_answerers.constEnd() ? (*answerer)(args) : m_answers.value(name);
}

void StubBackend::setVideoSink(QVideoSink *sink)
{
    record("setVideoSink", {QVariant::fromValue(static_cast<QObject *>(sink))});
}
