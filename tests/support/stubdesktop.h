/*
 * Three plain QObjects expose member fields directly as properties, so moc supplies the reads,
 * writes and change signals. A write through the property system, such as setProperty() or a QML
 * assignment, emits the notify signal only when the value differs. StubTheme shares one signal
 * among its properties, so a change to one re-evaluates bindings on the others too.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Stand-ins for the desktop services the window binds to: the same QML
// surface by name, every property settable by the test.

class StubTheme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor accent MEMBER m_accent NOTIFY changed)
    Q_PROPERTY(QColor accentForeground MEMBER m_accentForeground NOTIFY changed)
    Q_PROPERTY(QColor background MEMBER m_background NOTIFY changed)
    Q_PROPERTY(QColor foreground MEMBER m_foreground NOTIFY changed)
    Q_PROPERTY(QVariantMap colors MEMBER m_colors NOTIFY changed)
    Q_PROPERTY(bool light MEMBER m_light NOTIFY changed)
    Q_PROPERTY(int radius MEMBER m_radius NOTIFY changed)

public:
    explicit StubTheme(QObject *parent = nullptr)
        : QObject(parent)
    {
        // A test that writes colors replaces the whole map, so it must supply both keys again if
        // bindings still read them.
        m_colors = {{QStringLiteral("muted"), QColor(0x80, 0x80, 0x88)},
                    {QStringLiteral("selection"), QColor(0x40, 0x44, 0x50)}};
    }

signals:
    void changed();

private:
    QColor m_accent{0x5b, 0x8c, 0xff};
    QColor m_accentForeground{Qt::white};
    QColor m_background{0x1d, 0x1d, 0x21};
    QColor m_foreground{0xe6, 0xe6, 0xea};
    QVariantMap m_colors;
    bool m_light = false;
    int m_radius = 8;
};

class StubIdle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active MEMBER m_active NOTIFY activeChanged)

public:
    using QObject::QObject;

signals:
    void activeChanged();
    // Tied to no property here, so writing active does not emit it.
    void windowChanged();

private:
    bool m_active = false;
};

class StubTranslator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language MEMBER m_language NOTIFY changed)

public:
    using QObject::QObject;

signals:
    void changed();

private:
    QString m_language = QStringLiteral("en");
};
