#include "backend.h"
#include "stubbackend.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QtTest>

// The window's QML tests run against the stand-in; they prove something
// about the program only while the stand-in offers QML exactly what the
// Backend offers: the same properties with the same types and change
// signals, the same invokables and the same signals.

namespace {

// Every member QML can reach above QObject, one line each, sorted: QML binds
// by name, so the order of declaration does not matter. Whether a property
// can be written is left out: the stand-in's are, so that tests can set them.
QStringList surface(const QMetaObject &meta)
{
    QStringList lines;
    const int propertyStart = QObject::staticMetaObject.propertyCount();
    for (int i = propertyStart; i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QString line = QStringLiteral("property %1 %2").arg(QString::fromLatin1(property.typeName()),
                                                              QString::fromLatin1(property.name()));
        if (property.isConstant())
            line += QStringLiteral(" constant");
        else if (property.hasNotifySignal())
            line += QStringLiteral(" notify ") + QString::fromLatin1(property.notifySignal().name());
        lines << line;
    }
    const int methodStart = QObject::staticMetaObject.methodCount();
    for (int i = methodStart; i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.access() != QMetaMethod::Public)
            continue;
        const QString signature = QString::fromLatin1(method.methodSignature());
        switch (method.methodType()) {
        case QMetaMethod::Signal:
            lines << QStringLiteral("signal ") + signature;
            break;
        case QMetaMethod::Method:
            lines << QStringLiteral("invokable %1 %2").arg(QString::fromLatin1(method.typeName()), signature);
            break;
        default:
            lines << QStringLiteral("slot %1 %2").arg(QString::fromLatin1(method.typeName()), signature);
            break;
        }
    }
    lines.sort();
    return lines;
}

// What one side has and the other lacks, for a message that names it.
QString difference(const QStringList &real, const QStringList &stand)
{
    QStringList lines;
    for (const QString &line : real)
        if (!stand.contains(line))
            lines << QStringLiteral("only the Backend: ") + line;
    for (const QString &line : stand)
        if (!real.contains(line))
            lines << QStringLiteral("only the stand-in: ") + line;
    return lines.join(QLatin1Char('\n'));
}

// The stand-in with one property more, as a stand-in grown apart would be.
class WiderStub : public StubBackend
{
    Q_OBJECT
    Q_PROPERTY(int extra MEMBER m_extra NOTIFY extraChanged)
signals:
    void extraChanged();

private:
    int m_extra = 0;
};

} // namespace

class StubSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void standInOffersWhatTheBackendOffers();
    void anExtraMemberOnOneSideShows();
};

void StubSurfaceTest::standInOffersWhatTheBackendOffers()
{
    const QStringList real = surface(Backend::staticMetaObject);
    const QStringList stand = surface(StubBackend::staticMetaObject);
    // Not an empty comparison: the Backend has dozens of each.
    QVERIFY(real.filter(QRegularExpression(QStringLiteral("^property "))).size() > 40);
    QVERIFY(real.filter(QRegularExpression(QStringLiteral("^invokable "))).size() > 30);
    QVERIFY(real.filter(QRegularExpression(QStringLiteral("^signal "))).size() > 20);
    QVERIFY2(real == stand, qPrintable(difference(real, stand)));
}

void StubSurfaceTest::anExtraMemberOnOneSideShows()
{
    const QStringList real = surface(Backend::staticMetaObject);
    const QStringList wider = surface(WiderStub::staticMetaObject);
    QVERIFY(real != wider);
    QCOMPARE(difference(real, wider), QStringLiteral("only the stand-in: property int extra notify extraChanged\n"
                                                     "only the stand-in: signal extraChanged()"));
}

QTEST_GUILESS_MAIN(StubSurfaceTest)
#include "tst_stubsurface.moc"
