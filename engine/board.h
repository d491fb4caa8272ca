// Board: everything the quiz rules may do to the main window, and nothing more.
//
// The rules address controls by name, exactly as the window names them: the dots "sp1"..
// "sp53", the name labels "lp1".."lp53", and the labels and buttons "question",
// "pays_a_voir", "essai", "Nbrerreur", "messageerreur", "nbrreussi", "messagereussi",
// "Label1", "re_commencer", "boutonPasse", "boutonVoir". An implementation looks names up
// without regard to case. The main window implements this on its real controls; the tests
// implement it on a recorder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ormali {

// Fill colours of a dot, as 0xRRGGBB.
enum class Colour : std::uint32_t {
    Blue = 0x0000ff, // not asked yet, or passed
    Lime = 0x00ff00, // answered correctly
    Red = 0xff0000,  // shown by the program after an error or a reveal
};

class Board
{
public:
    virtual ~Board() = default;

    // Fill of a dot ("sp<k>").
    virtual void setDotColour(std::string_view dot, Colour colour) = 0;
    virtual Colour dotColour(std::string_view dot) const = 0;

    // A disabled dot ignores the mouse.
    virtual void setDotEnabled(std::string_view dot, bool enabled) = 0;

    // Visibility of a name label ("lp<k>").
    virtual void setNameVisible(std::string_view label, bool visible) = 0;

    // Text of a label or of the button "re_commencer"; UTF-8.
    virtual void setText(std::string_view control, std::string_view text) = 0;
    virtual std::string text(std::string_view control) const = 0;

    // Visibility of a label.
    virtual void setVisible(std::string_view control, bool visible) = 0;

    // Enabled state of the buttons "boutonPasse" and "boutonVoir".
    virtual void setEnabled(std::string_view button, bool enabled) = 0;
};

} // namespace ormali
