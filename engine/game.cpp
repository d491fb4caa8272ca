#include "game.h"

namespace ormali {

namespace {

constexpr std::string_view firstStartText = "&Commencer";
constexpr std::string_view restartText = "Re&commencer";
constexpr std::string_view gameOverText = "Le jeu est terminé.";
constexpr std::string_view endText = "Fin";

std::string decimal(int n)
{
    return std::to_string(n);
}

} // namespace

Game::Game(Board &board) : m_board(board), m_clock([] { return millisecondsOfDay(); }) {}

void Game::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void Game::FormActivate()
{
    for (int k = 1; k <= cityCount; ++k)
        questions[static_cast<std::size_t>(k)] = std::string(city(k).question);
    // The attempt number starts again, but the label keeps showing the old one until the
    // next first answer of a game.
    nb_essais = 0;
}

void Game::re_commencerClick()
{
    ordre = shuffledOrder(m_clock());

    setAllDotsEnabled(true);
    for (int k = 1; k <= cityCount; ++k)
        nom_montre[static_cast<std::size_t>(k)] = false;
    m_board.setEnabled("boutonPasse", true);
    montrer_les_noms();
    m_board.setVisible("question", true);
    m_board.setVisible("Label1", true);
    m_board.setEnabled("boutonVoir", true);

    // Whether a game was ever started is told by the start button's own text.
    if (m_board.text("re_commencer") == firstStartText) {
        m_board.setEnabled("boutonPasse", true);
        nb_erreurs = 0;
        rang = 1;
        m_board.setText("re_commencer", restartText);
        m_board.setVisible("pays_a_voir", true);
        Pays_Suivant();
        m_board.setVisible("Nbrerreur", true);
        m_board.setVisible("messageerreur", true);
        m_board.setVisible("nbrreussi", true);
        m_board.setVisible("messagereussi", true);
    } else {
        raz();
        m_board.setVisible("pays_a_voir", true);
        Pays_Suivant();
    }
}

void Game::raz()
{
    nb_reussis = 0;
    m_board.setText("nbrreussi", "0");
    for (int k = 1; k <= cityCount; ++k)
        m_board.setDotColour(dotName(k), Colour::Blue);
    rang = 1;
    // The error label is left as it is: the Pays_Suivant that follows a restart writes it.
    nb_erreurs = 0;
}

void Game::Pays_Suivant()
{
    if (!asking())
        return;
    const auto &c = questions[static_cast<std::size_t>(askedCity())];
    m_board.setText("pays_a_voir", c);
    m_board.setText("question", "Où est " + c);
    m_board.setText("Nbrerreur", decimal(nb_erreurs));
    m_board.setText("nbrreussi", decimal(nb_reussis));
}

void Game::montrer_les_noms()
{
    for (int k = 1; k <= cityCount; ++k)
        m_board.setNameVisible(labelName(k), nom_montre[static_cast<std::size_t>(k)]);
}

void Game::spMouseUp(std::string_view dot)
{
    // Before the first game a click only resets the scores; the names stay shown.
    if (m_board.text("re_commencer") == firstStartText) {
        raz();
        return;
    }
    const int n = dotNumber(dot);
    // The window disables the dots whenever no question is asked; a click that gets here
    // anyway, or one from a control that is no dot, has nothing to answer.
    if (!asking() || n < 1 || n > cityCount)
        return;
    const int c = askedCity();

    if (n == c) {
        if (rang == 1) {
            m_board.setEnabled("boutonVoir", false);
            countAttempt("");
            m_board.setDotColour(dotName(c), Colour::Lime);
            ++nb_reussis;
            ++rang;
            Pays_Suivant();
        } else if (rang == cityCount) {
            m_board.setDotColour(dotName(c), Colour::Lime);
            ++nb_reussis;
            m_board.setText("nbrreussi", decimal(nb_reussis));
            m_board.setText("question", gameOverText);
            setAllDotsEnabled(false);
            m_board.setEnabled("boutonPasse", false);
            m_board.setText("pays_a_voir", endText);
            ++rang;
        } else {
            m_board.setDotColour(dot, Colour::Lime);
            ++nb_reussis;
            ++rang;
            Pays_Suivant();
        }
        return;
    }

    // A wrong click counts only on a dot that is still blue.
    if (m_board.dotColour(dot) != Colour::Blue)
        return;
    if (rang == cityCount) {
        erreur();
        m_board.setText("pays_a_voir", endText);
        setAllDotsEnabled(false);
        m_board.setEnabled("boutonPasse", false);
        m_board.setText("question", gameOverText);
    } else {
        si_faux();
    }
}

void Game::erreur()
{
    ++nb_erreurs;
    m_board.setText("Nbrerreur", decimal(nb_erreurs));
    m_board.setDotColour(dotName(askedCity()), Colour::Red);
    nom_montre[static_cast<std::size_t>(askedCity())] = true;
    montrer_les_noms();
}

void Game::si_faux()
{
    erreur();
    if (rang == 1) {
        m_board.setEnabled("boutonVoir", false);
        countAttempt("");
    }
    ++rang;
    Pays_Suivant();
}

void Game::boutonPasseClick()
{
    if (!asking())
        return;
    if (rang < cityCount) {
        if (rang == 1) {
            // A pass writes the attempt with a blank after "n°", unlike an answer.
            countAttempt(" ");
            m_board.setEnabled("boutonVoir", false);
        }
        ++rang;
        Pays_Suivant();
    } else {
        m_board.setEnabled("boutonVoir", false);
        m_board.setEnabled("boutonPasse", false);
        m_board.setText("pays_a_voir", endText);
        m_board.setText("question", gameOverText);
        setAllDotsEnabled(false);
    }
}

void Game::boutonVoirClick()
{
    if (!asking())
        return;
    setAllDotsEnabled(false);
    m_board.setVisible("question", false);
    m_board.setVisible("Label1", false);
    erreur();
    m_board.setVisible("pays_a_voir", true);
    if (rang == cityCount) {
        m_board.setText("question", endText);
        m_board.setVisible("pays_a_voir", false);
        ++rang;
        m_board.setEnabled("boutonPasse", false);
        m_board.setEnabled("boutonVoir", false);
    } else {
        m_board.setText(
            "pays_a_voir",
            questions[static_cast<std::size_t>(ordre[static_cast<std::size_t>(rang + 1)])]);
        ++rang;
        Pays_Suivant();
    }
}

void Game::setAllDotsEnabled(bool enabled)
{
    for (int k = 1; k <= cityCount; ++k)
        m_board.setDotEnabled(dotName(k), enabled);
}

void Game::countAttempt(std::string_view separator)
{
    ++nb_essais;
    m_board.setText("essai", "essai n°" + std::string(separator) + decimal(nb_essais));
}

} // namespace ormali
