/*
 * Turns an --actions script into a list of Action steps and plays them into the editor's window as
 * pointer, button, wheel and key events. parseActions splits the script on semicolons and hands
 * each trimmed step to readStep, which peels off modifier names joined by '+', picks the verb and
 * reads its positions, button, count or text. playActions then walks the list in order. For each
 * step it presses the held modifiers, performs the step through the window's display, releases the
 * modifiers and lets the message loop run a short pause. Button presses go through one Buttons
 * object that remembers the last release, so presses in separate steps stay separate clicks.
 */
#include "Actions.h"

#include "EditorWindow.h"

// Printed for --help; it describes the same grammar that readStep accepts and playActions
// performs.
const char* const kActionSyntax = R"(actions (for --actions, separated by ";", positions X,Y in window pixels):
  move X,Y             move the pointer
  down X,Y [BUTTON]    press a button there (BUTTON: left (default), right or middle)
  up X,Y [BUTTON]      release it there
  click X,Y [BUTTON]   press and release
  dclick X,Y           double-click
  drag X,Y X2,Y2       press at X,Y, move to X2,Y2 in steps, release
  wheel X,Y,N          turn the wheel N steps there: N > 0 away from the user, N < 0 towards
  key NAME             press and release a key named as X names it (Delete, BackSpace, Escape,
                       Return, Tab, Left, a, F4, ...)
  type TEXT            type the text into the focused text box
  wait MS              let the editor run for MS milliseconds
  A step may start with held modifier keys: alt+click 500,300, shift+drag 1,2 3,4, ctrl+key a
  (also written key ctrl+a). Each step is followed by a short pause, and the presses of separate
  steps are separate clicks: a press waits out the double-click time after the last release.
)";

namespace
{
// Milliseconds the loop runs after every step, once that step's modifiers are released.
constexpr int pauseAfterStepMs = 40;
// A drag reaches its end in this many moves; each move also runs the loop about 10 ms, so the
// moving part of a drag takes roughly 80 ms.
constexpr int dragSteps = 8;
// A press this soon after the last release would make the two steps one double-click.
constexpr juce::uint32 separateClicksMs = 450;

// Maps a modifier word to the X key name pressed for it; any other word makes readStep refuse the
// step.
std::optional<juce::String> modifierKey (const juce::String& name)
{
    if (name == "alt")
        return juce::String ("Alt_L");
    if (name == "shift")
        return juce::String ("Shift_L");
    if (name == "ctrl")
        return juce::String ("Control_L");
    return std::nullopt;
}

// Accepts one optional leading sign followed by at least one digit: "-12" passes (one character
// trimmed), "--3" fails because two signs were trimmed, and "+" fails because nothing is left.
bool isInteger (const juce::String& text)
{
    const auto digits = text.trimCharactersAtStart ("+-");
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") && text.length() - digits.length() <= 1;
}

// "X,Y" into a point, "X,Y,N" into a point and N.
bool readNumbers (const juce::String& text, int count, juce::Point<int>& point, int& extra)
{
    // The part count must match exactly and every part must be a whole number, so "500,300," or
    // "500, x" is refused; when only a point is read, extra is left untouched.
    const auto parts = juce::StringArray::fromTokens (text, ",", "");
    if (parts.size() != count)
        return false;
    for (const auto& part : parts)
        if (! isInteger (part.trim()))
            return false;
    point = { parts[0].trim().getIntValue(), parts[1].trim().getIntValue() };
    if (count == 3)
        extra = parts[2].trim().getIntValue();
    return true;
}

// Button numbers as the display takes them; an absent word means left, so "click 10,20" reads as
// button 1.
std::optional<int> readButton (const juce::String& text)
{
    if (text.isEmpty() || text == "left")
        return 1;
    if (text == "middle")
        return 2;
    if (text == "right")
        return 3;
    return std::nullopt;
}

bool readStep (const juce::String& step, Action& action)
{
    // The first word holds the verb with any modifiers: "alt+shift+click" splits into [alt, shift,
    // click], the last part becomes the verb and the rest stay as modifier names.
    const auto verbWithModifiers = step.upToFirstOccurrenceOf (" ", false, false);
    const auto rest = step.fromFirstOccurrenceOf (" ", false, false).trim();
    auto verbParts = juce::StringArray::fromTokens (verbWithModifiers, "+", "");
    const auto verb = verbParts[verbParts.size() - 1];
    verbParts.removeRange (verbParts.size() - 1, 1);

    // For key, the last '+'-separated part of the argument is the key name and the parts before it
    // join the modifiers, so "ctrl+key a" and "key ctrl+a" both give key a with Control_L held.
    if (verb == "key")
    {
        // The key's own name may carry the modifiers too: "key ctrl+a".
        auto keyParts = juce::StringArray::fromTokens (rest, "+", "");
        action.text = keyParts[keyParts.size() - 1].trim();
        keyParts.removeRange (keyParts.size() - 1, 1);
        verbParts.addArray (keyParts);
    }
    // Modifiers are checked before the verb, so an unknown modifier word fails the step whatever
    // the verb is.
    for (const auto& name : verbParts)
    {
        const auto key = modifierKey (name.trim());
        if (! key.has_value())
            return false;
        action.modifiers.add (*key);
    }

    // Arguments are split on spaces; a word past the end of a juce::StringArray reads as an empty
    // string, which readButton takes as left.
    const auto words = juce::StringArray::fromTokens (rest, " ", "");
    // readNumbers needs somewhere to write a third value even when only a point is read.
    int unused = 0;

    using Kind = Action::Kind;
    if (verb == "move" || verb == "down" || verb == "up" || verb == "click" || verb == "dclick")
    {
        action.kind = verb == "move" ? Kind::move : verb == "down" ? Kind::down : verb == "up" ? Kind::up
                    : verb == "click" ? Kind::click : Kind::doubleClick;
        // Only down, up and click may name a button; move and dclick allow no second word, so
        // their words[1] is empty and reads as left.
        const bool takesButton = action.kind != Kind::move && action.kind != Kind::doubleClick;
        const auto button = readButton (words[1]);
        if (! button.has_value() || words.size() > (takesButton ? 2 : 1))
            return false;
        action.button = *button;
        return readNumbers (words[0], 2, action.at, unused);
    }
    if (verb == "drag")
    {
        action.kind = Kind::drag;
        const auto button = readButton (words[2]);
        if (! button.has_value() || words.size() < 2 || words.size() > 3)
            return false;
        action.button = *button;
        return readNumbers (words[0], 2, action.at, unused) && readNumbers (words[1], 2, action.to, unused);
    }
    if (verb == "wheel")
    {
        action.kind = Kind::wheel;
        // Wheel takes a single "X,Y,N" word; an N of zero is refused because it would turn the
        // wheel no steps.
        return words.size() == 1 && readNumbers (words[0], 3, action.at, action.amount) && action.amount != 0;
    }
    if (verb == "key")
    {
        action.kind = Kind::key;
        // The key name must be a single word; whether the display knows that name is found out
        // only when the step plays.
        return action.text.isNotEmpty() && ! action.text.containsChar (' ');
    }
    if (verb == "type")
    {
        action.kind = Kind::type;
        // Type takes everything after the step's first space, inner spaces included, so "type a b"
        // types three characters; the next line refuses modifiers for it.
        action.text = step.fromFirstOccurrenceOf (" ", false, false);
        return action.modifiers.isEmpty() && action.text.isNotEmpty();
    }
    if (verb == "wait")
    {
        action.kind = Kind::wait;
        action.amount = rest.getIntValue();
        // Digits only, so a wait is never negative.
        return action.modifiers.isEmpty() && rest.containsOnly ("0123456789") && rest.isNotEmpty();
    }
    // Any other verb makes the step unreadable.
    return false;
}

// Plays button presses and releases; a press in a new step first waits out the double-click
// time, so that separate steps are separate clicks as the script says.
class Buttons
{
public:
    explicit Buttons (const EditorWindow& w) : window (w) {}

    // A newClick of false lets the second press of a double-click follow the first without the
    // separate-click wait.
    void down (int button, bool newClick = true)
    {
        // An unsigned difference of millisecond counters, where a lastRelease of 0 means nothing
        // has been released yet. Example: released at 1000 and pressed at 1200 gives 200, which is
        // below 450, so the loop first runs for 250 ms.
        const auto sinceRelease = juce::Time::getMillisecondCounter() - lastRelease;
        if (newClick && lastRelease != 0 && sinceRelease < separateClicksMs)
            window.run (static_cast<int> (separateClicksMs - sinceRelease));
        window.getDisplay().button (button, true);
    }

    void up (int button)
    {
        window.getDisplay().button (button, false);
        // Stamped after the release, so the next step's press measures its wait from this moment.
        lastRelease = juce::Time::getMillisecondCounter();
    }

    void click (int button, bool newClick = true)
    {
        down (button, newClick);
        // Holds the button for 10 ms between press and release.
        window.run (10);
        up (button);
    }

private:
    const EditorWindow& window;
    juce::uint32 lastRelease = 0;
};
} // namespace

// Empty steps, as left by a trailing or doubled ';', are skipped. The first unreadable step stops
// parsing and nothing is returned; a script with no steps at all is also an error.
std::optional<std::vector<Action>> parseActions (const juce::String& script, juce::String& error)
{
    std::vector<Action> actions;
    for (const auto& token : juce::StringArray::fromTokens (script, ";", ""))
    {
        const auto step = token.trim();
        if (step.isEmpty())
            continue;
        Action action;
        if (! readStep (step, action))
        {
            error = "cannot read the action \"" + step + "\" (see --help for the action syntax)";
            return std::nullopt;
        }
        actions.push_back (action);
    }
    if (actions.empty())
    {
        error = "no actions given";
        return std::nullopt;
    }
    return actions;
}

bool playActions (const EditorWindow& window, const std::vector<Action>& actions, juce::String& error)
{
    const auto& display = window.getDisplay();
    // One Buttons object serves the whole script, so the separate-click wait also applies across
    // step boundaries.
    Buttons buttons (window);
    const auto moveTo = [&] (juce::Point<int> point)
    {
        // Positions are window pixels, turned into screen pixels from the window's current place
        // on every move.
        display.moveTo (window.toScreen (point));
        window.run (10);
    };

    const auto holdModifiers = [&] (const Action& action, bool down)
    {
        // Modifiers are pressed in listed order and released in reverse: for ctrl+shift, Control_L
        // goes down first and comes up last.
        for (int i = 0; i < action.modifiers.size(); ++i)
            display.key (action.modifiers[down ? i : action.modifiers.size() - 1 - i], down);
        if (! action.modifiers.isEmpty())
            window.run (10);
    };

    for (const auto& action : actions)
    {
        holdModifiers (action, true);

        using Kind = Action::Kind;
        switch (action.kind)
        {
            case Kind::move:
                moveTo (action.at);
                break;
            case Kind::down:
                moveTo (action.at);
                buttons.down (action.button);
                break;
            case Kind::up:
                moveTo (action.at);
                buttons.up (action.button);
                break;
            case Kind::click:
                moveTo (action.at);
                buttons.click (action.button);
                break;
            case Kind::doubleClick:
                moveTo (action.at);
                // A double-click always uses the left button: two clicks 30 ms apart, with the
                // second one skipping the separate-click wait.
                buttons.click (1);
                window.run (30);
                buttons.click (1, false);
                break;
            case Kind::drag:
                moveTo (action.at);
                buttons.down (action.button);
                window.run (20);
                // Each move is a linear step measured from the start: from (100,100) to (180,140),
                // step 4 of 8 lands at (140,120), and step 8 lands exactly on the end.
                for (int i = 1; i <= dragSteps; ++i)
                    moveTo (action.at + (action.to - action.at) * i / dragSteps);
                buttons.up (action.button);
                break;
            case Kind::wheel:
                moveTo (action.at);
                for (int i = 0; i < std::abs (action.amount); ++i)
                {
                    // X reports wheel steps as presses of buttons 4 and 5; each step is one press
                    // and release pair followed by a 10 ms run of the loop.
                    display.button (action.amount > 0 ? 4 : 5, true);
                    display.button (action.amount > 0 ? 4 : 5, false);
                    window.run (10);
                }
                break;
            case Kind::key:
                // An unknown key name fails the run, but the held modifiers are released first so
                // that no key is left down.
                if (! display.key (action.text, true))
                {
                    holdModifiers (action, false);
                    error = "no key named " + action.text;
                    return false;
                }
                window.run (10);
                display.key (action.text, false);
                break;
            case Kind::type:
                for (auto character : action.text)
                {
                    // A character that no key types fails the run; type steps never hold
                    // modifiers, so no key is left down.
                    if (! display.typeCharacter (character))
                    {
                        error = "no key types \"" + juce::String::charToString (character) + "\"";
                        return false;
                    }
                    window.run (10);
                }
                break;
            case Kind::wait:
                window.run (action.amount);
                break;
        }

        // Reached after every step that did not fail, including waits.
        holdModifiers (action, false);
        window.run (pauseAfterStepMs);
    }
    return true;
}
