// FakeBoard: a board that keeps the state of every control the quiz rules address, starting
// as the main window opens, and logs each operation. Whole-board facts read as short strings:
// dots() gives one character per city, 'b' blue, 'g' lime, 'r' red.
#pragma once

#include "board.h"
#include "boardcode.h"
#include "catalogue.h"
#include "qtext.h"

#include <QString>
#include <QStringList>

#include <cctype>
#include <map>
#include <string>

// Operations reach their control through at(), which looks it up by its lower-case name. A call
// with a wrong name or on the wrong kind of control does not stop the test: it is noted in
// faults(), so a test has to look at that list.
class FakeBoard : public ormali::Board
{
public:
    struct Control
    {
        std::string text;
        bool visible = true;
        bool enabled = true;
        ormali::Colour colour = ormali::Colour::Blue;
    };

    FakeBoard()
    {
        for (int k = 1; k <= ormali::cityCount; ++k) {
            add(ormali::dotName(k), "", true, true);
            add(ormali::labelName(k), std::string(ormali::city(k).name), true, true);
        }
        // The two flags are visible, then enabled: the question and the counters start hidden, and
        // boutonPasse and boutonVoir start shown but disabled.
        add("question", "Europe", false, true);
        add("pays_a_voir", "", false, true);
        add("essai", "essai n°", true, true);
        add("Nbrerreur", "0", false, true);
        add("messageerreur", "Nombre d'erreurs : ", false, true);
        add("nbrreussi", "0", false, true);
        add("messagereussi", "Nombre de bonnes réponses : ", false, true);
        add("Label1", " Pour répondre, cliquer sur les points ", false, true);
        add("re_commencer", "&Commencer", true, true);
        add("boutonPasse", "Je &passe", true, false);
        add("boutonVoir", "&Voir", true, false);
    }

    // Board
    void setDotColour(std::string_view dot, ormali::Colour colour) override
    {
        // The kind is checked before the lookup and the operation goes on either way, so a name
        // that is neither a dot's nor known adds two faults.
        expectKind(dot, "sp", "setDotColour");
        at(dot, "setDotColour").colour = colour;
        log("colour", dot, QString(QLatin1Char(ormali::testing::colourLetter(colour))));
    }
    ormali::Colour dotColour(std::string_view dot) const override
    {
        expectKind(dot, "sp", "dotColour");
        return at(dot, "dotColour").colour;
    }
    void setDotEnabled(std::string_view dot, bool enabled) override
    {
        expectKind(dot, "sp", "setDotEnabled");
        at(dot, "setDotEnabled").enabled = enabled;
        log("dotEnabled", dot, enabled ? "1" : "0");
    }
    void setNameVisible(std::string_view label, bool visible) override
    {
        expectKind(label, "lp", "setNameVisible");
        at(label, "setNameVisible").visible = visible;
        log("name", label, visible ? "1" : "0");
    }
    void setText(std::string_view control, std::string_view text) override
    {
        // Among the buttons only re_commencer may be given a text here; writing to a dot or a name
        // label is a fault as well.
        expect(!isCityControl(control) && (!isButton(control) || key(control) == "re_commencer"),
               control, "setText");
        at(control, "setText").text = std::string(text);
        log("text", control, ormali::toQString(text));
    }
    std::string text(std::string_view control) const override
    {
        expect(key(control) == "re_commencer", control, "text");
        return at(control, "text").text;
    }
    void setVisible(std::string_view control, bool visible) override
    {
        expect(!isCityControl(control) && !isButton(control), control, "setVisible");
        at(control, "setVisible").visible = visible;
        log("visible", control, visible ? "1" : "0");
    }
    void setEnabled(std::string_view button, bool enabled) override
    {
        expect(key(button) == "boutonpasse" || key(button) == "boutonvoir", button, "setEnabled");
        at(button, "setEnabled").enabled = enabled;
        log("enabled", button, enabled ? "1" : "0");
    }

    // Reading back, for the tests.
    QString textOf(std::string_view control) const
    {
        // The empty operation name marks a fault that came from a test reading back, and no kind
        // is checked here.
        return QString::fromStdString(at(control, "").text);
    }
    bool isVisible(std::string_view control) const { return at(control, "").visible; }
    bool isEnabled(std::string_view control) const { return at(control, "").enabled; }

    // 53 characters: b blue, g lime, r red.
    QString dots() const
    {
        return perCity('s',
                       [](const Control &c) { return ormali::testing::colourLetter(c.colour); });
    }
    // 53 characters: 1 when the dot is enabled.
    QString enabledDots() const
    {
        return perCity('s', [](const Control &c) { return c.enabled ? '1' : '0'; });
    }
    // 53 characters: 1 when the name label is visible.
    QString names() const
    {
        return perCity('l', [](const Control &c) { return c.visible ? '1' : '0'; });
    }

    // For comparisons: all('b') is what dots() gives on a new board.
    static QString all(char c) { return QString(ormali::cityCount, QLatin1Char(c)); }

    // Every operation so far as "kind name=value", per-city ones included.
    QStringList operations;
    // Names that no control carries, and operations on the wrong kind of control, from every
    // board since the list was last cleared.
    static QStringList &faults()
    {
        // One list for all boards, made at the first use; it outlives them, so a test that expects
        // it empty must clear it first.
        static QStringList list;
        return list;
    }

private:
    // Names match whatever their case, so "boutonPasse" and "BOUTONPASSE" are one control. The
    // cast to unsigned char is needed because std::tolower() is undefined for negative values,
    // which the bytes of UTF-8 text can be.
    static std::string key(std::string_view name)
    {
        std::string k(name);
        for (char &c : k)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return k;
    }
    static bool isCityControl(std::string_view name)
    {
        const std::string k = key(name);
        // rfind(prefix, 0) looks at position 0 alone, so this means "starts with". None of the
        // fixed names added in the constructor begins with sp or lp.
        return k.rfind("sp", 0) == 0 || k.rfind("lp", 0) == 0;
    }
    static bool isButton(std::string_view name)
    {
        const std::string k = key(name);
        return k == "re_commencer" || k == "boutonpasse" || k == "boutonvoir";
    }
    void expectKind(std::string_view name, const char *prefix, const char *op) const
    {
        expect(key(name).rfind(prefix, 0) == 0, name, op);
    }
    void expect(bool ok, std::string_view name, const char *op) const
    {
        if (!ok)
            m_faults().append(QStringLiteral("%1 on %2, a control of another kind")
                                  .arg(QLatin1String(op), ormali::toQString(name)));
    }
    // A name that differs only in case from an earlier one replaces it, as both have the same key.
    void add(const std::string &name, std::string text, bool visible, bool enabled)
    {
        m_controls[key(name)] = Control{std::move(text), visible, enabled, ormali::Colour::Blue};
    }
    Control &at(std::string_view name, const char *op)
    {
        // std::as_const picks the const overload; without it this function would call itself for
        // ever. Casting the result back is allowed because this board is not const here.
        return const_cast<Control &>(std::as_const(*this).at(name, op));
    }
    const Control &at(std::string_view name, const char *op) const
    {
        const auto it = m_controls.find(key(name));
        if (it == m_controls.end()) {
            m_faults().append(QStringLiteral("%1 on unknown control %2")
                                  .arg(QLatin1String(op), ormali::toQString(name)));
            // The unknown names of a board share this one control, so a value written through one
            // is read back through another.
            return m_nowhere;
        }
        return it->second;
    }
    static QStringList &m_faults() { return faults(); }
    void log(const char *kind, std::string_view name, const QString &value)
    {
        // The name is logged as the caller spelled it, not as its key: "visible question=1".
        operations.append(
            QStringLiteral("%1 %2=%3").arg(QLatin1String(kind), ormali::toQString(name), value));
    }
    // A prefix of 's' reads the dots and any other the name labels; f turns each control into its
    // character.
    template <typename F> QString perCity(char prefix, F f) const
    {
        return ormali::testing::perCity([&](int k) {
            return f(at(prefix == 's' ? ormali::dotName(k) : ormali::labelName(k), ""));
        });
    }

    std::map<std::string, Control> m_controls;
    Control m_nowhere;
};
