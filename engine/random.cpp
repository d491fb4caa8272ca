#include "random.h"

namespace ormali {

Order shuffledOrder(std::uint32_t seed)
{
    constexpr int emptyRank = cityCount + 1; // marks a rank not drawn yet
    Order order{};
    for (int p = 1; p <= cityCount; ++p)
        order[static_cast<std::size_t>(p)] = emptyRank;

    Random random;
    random.setSeed(seed);
    for (int a = 1; a <= cityCount; ++a) {
        std::size_t p;
        do {
            p = random.draw(cityCount) + 1;
        } while (order[p] != emptyRank);
        order[p] = a;
    }
    return order;
}

std::uint32_t millisecondsOfDay(std::chrono::system_clock::time_point t)
{
    // The system clock counts from midnight UTC, and every one of its days is 86,400 seconds.
    using namespace std::chrono;
    const auto sinceMidnight = t - floor<days>(t);
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
}

std::uint32_t millisecondsOfDay()
{
    return millisecondsOfDay(std::chrono::system_clock::now());
}

} // namespace ormali
