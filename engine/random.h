// The quiz's pseudo-random generator, its seed and the order of questions it draws: a 32-bit
// linear congruential generator seeded from the time of day. The rule is fixed, so a seed
// always gives the same order of questions.
#pragma once

#include "catalogue.h"

#include <array>
#include <chrono>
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

// The order of the questions of a game: element p is the city asked at rank p, 1..cityCount;
// element 0 is unused (0).
using Order = std::array<int, cityCount + 1>;

// The order drawn from seed: each city in turn, 1 to 53, takes a rank drawn uniformly from
// 1..53; a draw that hits a rank already taken is drawn again.
Order shuffledOrder(std::uint32_t seed);

// Milliseconds since midnight UTC at t, 0..86'399'999.
std::uint32_t millisecondsOfDay(std::chrono::system_clock::time_point t);

// The same for now: the seed of a new game.
std::uint32_t millisecondsOfDay();

} // namespace ormali
