// The quiz's pseudo-random generator: a 32-bit linear congruential generator seeded from
// the time of day. The rule is fixed, so a seed always gives the same order of questions.
#pragma once

#include <cstdint>

namespace ormali {

class Random
{
public:
    void setSeed(std::uint32_t seed) { m_seed = seed; }
    std::uint32_t seed() const { return m_seed; }

    // A number in 0..n-1: seed = seed * 134775813 + 1 (mod 2^32), then the high 32 bits
    // of the 64-bit product seed * n.
    std::uint32_t draw(std::uint32_t n)
    {
        m_seed = m_seed * 134775813u + 1u;
        return static_cast<std::uint32_t>((std::uint64_t{m_seed} * n) >> 32);
    }

private:
    std::uint32_t m_seed = 0;
};

// Milliseconds since midnight UTC, 0..86'399'999: the seed of a new game.
std::uint32_t millisecondsOfDay();

} // namespace ormali
