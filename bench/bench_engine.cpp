// Prints what the quiz rules cost on their own, through a board that does nothing: a whole
// game of 53 answers and one restart, each the median of many runs.
#include "game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Keeps just enough state for the rules to read back: one colour shared by all dots, whichever
// name is asked, and the caption of "re_commencer", which text() returns for any control.
class NullBoard : public ormali::Board
{
public:
    void setDotColour(std::string_view, ormali::Colour colour) override { m_colour = colour; }
    ormali::Colour dotColour(std::string_view) const override { return m_colour; }
    void setDotEnabled(std::string_view, bool) override {}
    void setNameVisible(std::string_view, bool) override {}
    void setText(std::string_view control, std::string_view text) override
    {
        if (control == "re_commencer")
            m_start = text;
    }
    std::string text(std::string_view) const override { return m_start; }
    void setVisible(std::string_view, bool) override {}
    void setEnabled(std::string_view, bool) override {}

private:
    ormali::Colour m_colour = ormali::Colour::Blue;
    std::string m_start = "&Commencer";
};

// Times each call of f separately and passes it the run's index, so that runs can differ. runs
// must be at least 1, or there is no element to return.
template <typename F> double medianMicroseconds(int runs, F f)
{
    std::vector<double> t;
    t.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto a = std::chrono::steady_clock::now();
        f(i);
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    // Only the middle element has to be in place, so a full sort is not needed. With 20000 runs it
    // is index 10000, the upper of the two middle values.
    std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
    return t[std::size_t(runs / 2)];
}

} // namespace

int main()
{
    NullBoard board;
    ormali::Game game(board);
    std::uint32_t seed = 0;
    // The game reads seed through the reference at each call, so assigning seed before a click
    // sets the clock for it.
    game.setClock([&seed] { return seed; });
    game.FormActivate();
    // This first start stays outside the timings, so each timed click finds a game already
    // started.
    game.re_commencerClick();

    const int runs = 20000;
    const double restart = medianMicroseconds(runs, [&](int i) {
        // Another clock value for each run, up to 19999 * 4321 = 86415679, which fits in 32 bits.
        seed = std::uint32_t(i) * 4321u;
        game.re_commencerClick();
    });
    const double wholeGame = medianMicroseconds(runs, [&](int i) {
        seed = std::uint32_t(i) * 1234u;
        game.re_commencerClick();
        // Clicks the dot of the city at the current rank, the right answer, until rang passes
        // cityCount. The restart is inside the timing, so the answers alone cost about the
        // difference between the two figures.
        while (game.rang <= ormali::cityCount)
            game.spMouseUp(ormali::dotName(game.ordre[std::size_t(game.rang)]));
    });

    std::printf("engine, median of %d runs, board doing nothing:\n", runs);
    std::printf("  restart (new order, 106 controls reset): %8.2f us\n", restart);
    std::printf("  restart + 53 correct answers:            %8.2f us\n", wholeGame);
    return 0;
}
