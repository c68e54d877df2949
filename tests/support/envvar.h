#pragma once

#include <QByteArray>

#include <optional>

// Sets or removes one environment variable for the life of the object and
// puts back what was there before (set, empty or absent) on destruction:
//     EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-1"));
//     EnvVar noDisplay("WAYLAND_DISPLAY", std::nullopt);
class EnvVar
{
public:
    EnvVar(const char *name, std::optional<QByteArray> value);
    ~EnvVar();
    EnvVar(const EnvVar &) = delete;
    EnvVar &operator=(const EnvVar &) = delete;

private:
    void set(const std::optional<QByteArray> &value);

    const char *m_name;
    std::optional<QByteArray> m_old;
};
