#pragma once

#include "processor/FilterDesign.h"

#include <cmath>

namespace velqor
{
// One second-order section in transposed direct form II: the coefficients of a BiquadCoefficients
// plus the running state. Redesigning replaces the coefficients and keeps the state, so a glide
// does not click.
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x + z2 - a1 * y; // the output's feedback last: the next sample waits on it least
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Decaying state goes to exact zero instead of lingering at tiny values.
    void flushTinyState() noexcept
    {
        if (std::abs (z1) < 1e-25)
            z1 = 0.0;
        if (std::abs (z2) < 1e-25)
            z2 = 0.0;
    }
};
} // namespace velqor
