#pragma once

#include "cancelflag.h"

#include <utility>

// The cancel flag of one medium's background work (probe, subtitle
// conversion), raised when the medium is forgotten: replaced by a new one,
// destroyed, or raised by hand on close. Work holds a copy of the flag and
// so sees it raised. Move-only; what is moved from holds no flag.
class MediumCancel
{
public:
    MediumCancel() : m_flag(makeCancelFlag()) {}
    MediumCancel(const MediumCancel &) = delete;
    MediumCancel &operator=(const MediumCancel &) = delete;
    MediumCancel(MediumCancel &&other) noexcept : m_flag(std::exchange(other.m_flag, nullptr)) {}
    MediumCancel &operator=(MediumCancel &&other) noexcept
    {
        if (this != &other) {
            raise();
            m_flag = std::exchange(other.m_flag, nullptr);
        }
        return *this;
    }
    ~MediumCancel() { raise(); }

    void raise()
    {
        if (m_flag)
            m_flag->store(true);
    }
    // What background work of this medium takes along.
    const CancelFlag &flag() const { return m_flag; }

private:
    CancelFlag m_flag;
};
