// Game: the state of the quiz and every rule that changes it.
//
// One Game lives as long as the main window that owns it. It starts zeroed (rank 0, no
// questions, all counters 0) and acts on the window only through its Board. The handlers
// carry the names of the window events that call them; each runs to completion and performs
// its board operations in a fixed order, which the player can see (for instance which
// texts a restart leaves as they were).
#pragma once

#include "board.h"
#include "catalogue.h"
#include "random.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ormali {

class Game
{
public:
    // Returns the seed for a new order; millisecondsOfDay() unless a test replaces it.
    using Clock = std::function<std::uint32_t()>;

    explicit Game(Board &board);

    void setClock(Clock clock);

    // Window events.
    void FormActivate();                  // the main window got the focus from the program
    void re_commencerClick();             // start or restart
    void spMouseUp(std::string_view dot); // a mouse button released on an enabled dot
    void boutonPasseClick();              // skip the asked city
    void boutonVoirClick();               // show the asked city and move on

    // Operations the handlers share.
    void raz();              // scores, colours and rank of a new game
    void Pays_Suivant();     // writes the question of rank rang and both counters; 1 <= rang <= 53
    void montrer_les_noms(); // shows exactly the name labels whose nom_montre is set
    void erreur();           // counts an error and uncovers the asked city
    void si_faux();          // a wrong click that is followed by the next question

    // State. Arrays are indexed from 1; element 0 is unused.
    std::array<std::string, cityCount + 1> questions{}; // by city: "Lyon ?"; filled on activation
    Order ordre{};                                      // by rank: the city asked
    std::array<bool, cityCount + 1> nom_montre{};       // by city: name label to be shown
    int rang = 0;       // 0 before the first game, 1..53 while asking, 54 after the end
    int nb_erreurs = 0; // wrong clicks and reveals in this game
    int nb_reussis = 0; // correct answers in this game
    int nb_essais = 0;  // attempt number shown by "essai"

private:
    int askedCity() const { return ordre[static_cast<std::size_t>(rang)]; }
    bool asking() const { return rang >= 1 && rang <= cityCount; }
    void setAllDotsEnabled(bool enabled);
    void endGame();
    void countAttempt(std::string_view separator);

    Board &m_board;
    Clock m_clock;
};

} // namespace ormali
