#pragma once

#include "palette.h"

#include <QColor>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

// The desktop family's colours and Hyprland's corner radius for QML, followed
// while the program runs. Everything runs on the GUI thread; hyprctl and the
// event socket are used asynchronously. Destruction waits up to 1 s for a
// killed hyprctl.
class Theme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentForeground READ accentForeground NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY changed)
    Q_PROPERTY(bool light READ light NOTIFY changed)
    Q_PROPERTY(int radius READ radius NOTIFY changed)

public:
    // Empty stateDir: ~/.local/state/tellurn/current, and under Hyprland
    // (HYPRLAND_INSTANCE_SIGNATURE set) hyprctl from the PATH and the
    // instance's event socket. A given stateDir finds neither on its own;
    // pass their paths too.
    explicit Theme(const QString &stateDir = QString(), QObject *parent = nullptr,
                   const QString &hyprctlPath = QString(), const QString &socketPath = QString());
    ~Theme() override;

    QColor accent() const { return color(QStringLiteral("accent")); }
    QColor accentForeground() const { return readableOn(accent()); }
    QColor background() const { return color(QStringLiteral("background")); }
    QColor foreground() const { return color(QStringLiteral("foreground")); }
    QVariantMap colors() const;
    bool light() const { return palette.light; }
    int radius() const { return cornerRadius; }

    // The theme's colour for key, else the built-in one, else the foreground.
    QColor color(const QString &key) const;

signals:
    void changed();

private:
    void reload();
    void refreshRadius();
    void radiusReplied(int exitCode, QProcess::ExitStatus status);
    void readEvents();
    void reconnect(const QString &socketPath);

    QString stateDir;
    Palette palette;
    QFileSystemWatcher watcher{this};
    QTimer reloadTimer{this};
    QString hyprctlPath;
    int cornerRadius = 0;
    bool radiusPending = false;
    QProcess radiusProcess{this};
    QTimer radiusTimeout{this};
    QLocalSocket events{this};
    QTimer reconnectTimer{this};
};
