// Design: interface, visual and interaction craft.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Each row holds three strings in a fixed grammatical shape: a bare noun phrase without an
// article, a full sentence with its own full stop, and a lower-case clause with none. The name has
// to read well after "the", as in "the focus indicator". The clause describes a symptom and
// carries no leading "when", so text placed around it has to supply that word. The size is written
// out: a 53rd row fails to compile until 52 is raised, while deleting a row without lowering it
// can leave an empty entry at the end. Nothing checks for duplicate names.
constexpr std::array<Subject, 52> kSubjects{{
    {"visual hierarchy", "When every element shouts, the eye has nowhere to start and the primary action loses to decoration.", "users miss the main action on a screen even though it is visible"},
    {"type scale", "Too many font sizes close together read as mistakes rather than levels.", "a screen uses seven font sizes and none of them feels like a heading"},
    {"colour palette", "A palette chosen by mood rather than role leaves no colour for warnings, success or disabled states.", "the same colour means different things on different screens"},
    {"colour contrast", "Low-contrast text looks refined on a designer's monitor and becomes unreadable in sunlight or for anyone with low vision.", "text in light grey on white is used for information people need"},
    {"spacing system", "Spacing picked by eye for each screen makes layouts feel almost aligned, which reads worse than obviously different.", "padding values in the codebase include a dozen near-identical numbers"},
    {"design token set", "Tokens named after values, such as blue-500, break the moment the brand colour changes.", "a brand refresh requires editing hundreds of hard-coded values"},
    {"component library", "A library where every team adds its own button variant stops being a system and becomes a catalogue of exceptions.", "there are five button components and nobody knows which to use"},
    {"button states", "A button without visible hover, focus, pressed, disabled and loading states leaves users clicking twice or not at all.", "users double-submit forms or cannot tell whether a click registered"},
    {"form layout", "Forms with labels inside the fields lose the label the moment someone starts typing.", "form completion rates are low and users make repeated errors"},
    {"form validation message", "An error that says invalid input without saying what valid looks like sends users into guesswork.", "users fail the same form field several times in a row"},
    {"empty state illustration", "An illustration that fills the space without pointing to the next action is decoration on a dead end.", "a blank screen for new users shows art but no way forward"},
    {"loading skeleton", "Skeletons that do not match the final layout cause a jump that feels slower than a spinner.", "content shifts around as a page finishes loading"},
    {"motion timing", "Animations longer than a few hundred milliseconds make a fast interface feel slow, and constant motion tires people.", "users say the interface feels sluggish even though it responds quickly"},
    {"microinteraction", "Small feedback moments, such as a toggle or a like, carry most of an interface's personality and most of its confusion.", "a control works but users are unsure whether it did anything"},
    {"navigation structure", "Navigation organised by the company's departments asks users to understand the org chart first.", "users cannot find sections they use every week"},
    {"information architecture", "Categories that overlap force users to guess which one holds the thing they want.", "card-sorting participants group content very differently from the current menu"},
    {"dashboard layout", "A dashboard that gives every chart the same size gives none of them importance.", "people open the dashboard and still ask someone for the number"},
    {"data table design", "Tables that truncate columns, hide sorting and left-align numbers make comparison harder than reading the raw data.", "users export tables to a spreadsheet to read them"},
    {"chart styling", "Default chart styles add gridlines, legends and colours that compete with the data.", "charts in reports need explaining every time they are shown"},
    {"icon set", "Icons drawn at different weights and metaphors look like they came from different products.", "new icons never quite match the existing ones"},
    {"dark mode palette", "Inverting a light palette produces glowing saturated colours and shadows that disappear.", "dark mode looks harsh or elements lose their edges"},
    {"responsive breakpoint", "Layouts designed only at three exact widths break at every width in between.", "a layout looks broken on a common window size"},
    {"touch target size", "Targets sized for a mouse pointer are missed by thumbs, especially near screen edges.", "mobile users often tap the wrong item"},
    {"focus indicator", "Removing the focus outline for looks leaves keyboard users unable to see where they are.", "keyboard users cannot tell which element has focus"},
    {"screen reader label", "Icon-only buttons without labels are announced as button, button, button.", "a screen reader announces controls without saying what they do"},
    {"keyboard navigation order", "A tab order that follows the code instead of the layout makes keyboard users jump around the page.", "pressing Tab moves focus in an order that does not match the layout"},
    {"reduced motion setting", "Parallax and auto-playing animations can cause nausea for people with vestibular disorders.", "the interface uses large motion and ignores the system's reduced-motion preference"},
    {"modal dialog", "A modal that cannot be closed with Escape or traps focus outside itself breaks every keyboard user's flow.", "dialogs interrupt users for things that could wait"},
    {"toast notification", "Toasts that disappear in three seconds carry information some users never get to read.", "users miss confirmations or errors shown briefly"},
    {"onboarding tooltip tour", "A tour that points at every feature on the first visit teaches nothing and gets dismissed.", "most users skip the product tour"},
    {"landing page hero", "A hero section with a vague headline and a stock image spends the most valuable space saying nothing.", "visitors leave the landing page within seconds"},
    {"brand voice in interface copy", "Jokes in error messages land badly when someone has just lost their work.", "the interface tone feels wrong in stressful moments"},
    {"logo usage", "A logo squeezed, recoloured or placed on busy backgrounds erodes the brand faster than no logo at all.", "partners and internal teams use the logo inconsistently"},
    {"illustration style", "Illustrations commissioned piece by piece drift into several styles that make the product feel patched together.", "new illustrations never match the old ones"},
    {"grid system", "A grid that content ignores is just lines in the design file.", "elements on the same screen align to different invisible columns"},
    {"settings screen layout", "Settings listed in the order they were added put the most used option at the bottom.", "users ask support where to change a basic preference"},
    {"error page", "An error page that only shows a code leaves the user with nothing to do but leave.", "users hit a dead-end error page and contact support"},
    {"checkout flow", "Every extra field and surprise cost in checkout loses buyers who had already decided to pay.", "many users abandon the cart at the payment step"},
    {"design critique session", "Critiques that drift into personal taste leave the designer with opinions instead of direction.", "design reviews end without clear next steps"},
    {"design handoff", "A handoff of static screens leaves engineers to invent every state the designer did not draw.", "built screens differ from designs in states nobody specified"},
    {"prototype fidelity", "A polished prototype invites feedback on colours when the question was whether the flow works.", "usability testing feedback is all about visual details"},
    {"user flow diagram", "Flows drawn only for the happy path leave errors, cancellations and returns undesigned.", "edge cases in a flow are handled differently on every screen"},
    {"command palette", "A command palette without fuzzy matching and recent commands is a slower menu.", "power users ask for keyboard shortcuts for everything"},
    {"density setting", "One fixed density serves neither the expert who wants more on screen nor the newcomer who wants air.", "expert users complain the interface wastes space"},
    {"window chrome", "Custom title bars that forget dragging, resizing and system shortcuts make the app feel broken.", "a desktop app's custom window frame behaves differently from every other window"},
    {"typography pairing", "Two typefaces that are almost alike look like a mistake rather than a choice.", "headings and body text feel slightly off together"},
    {"image cropping rule", "Images cropped automatically cut off faces and products at the worst point.", "thumbnails often show the wrong part of an image"},
    {"progress indicator", "A progress bar that jumps or stalls near the end erodes trust more than no bar.", "users cancel long operations because they think they are stuck"},
    {"destructive action confirmation", "Confirmation dialogs on every action train users to click yes without reading.", "users delete things by accident despite a confirmation dialog"},
    {"premium visual polish", "Polish comes from consistent details, such as alignment, rhythm and restraint, more than from effects.", "a product works well but looks cheaper than its price"},
    {"calm interface", "A calm interface shows less at once, moves less and lets the content carry the page.", "users describe the product as busy or overwhelming"},
    {"design system documentation", "Component docs that show only the default state leave every edge case to interpretation.", "teams use components in ways the design system never intended"},
}};

// Values are matched by position, and the first nine in a row are string literals, so swapping two
// changes the output text rather than the build. The third is an instruction, the fourth starts
// with a verb and no subject, the fifth starts with "It", and the sixth already carries its "when"
// or "before", unlike the clauses in kSubjects. {n} stands after "the" in the third, fourth and
// sixth. With "icon set" in that place, the Polish Pass clause becomes "when the icon set works
// but feels unfinished". New wording should suit all 52 subjects, which makes 260 pairings with
// these five rows.
constexpr std::array<Practice, 5> kPractices{{
    {"Variation Study", "variations",
     "Explore three distinct directions for the {n} before settling on one.",
     "Produces three genuinely different directions for the {n}, each built around a different priority, and compares them against the user goal.",
     "It fixes the goal and the constraints first, pushes each direction far enough to be judged, and resists blending them too early.",
     "when the first idea for the {n} was accepted without any alternative being tried",
     "It produces three annotated directions, the trade-off each makes and a recommendation with its reason.",
     "Show the three directions to someone outside the team and ask which goal each serves; if they cannot tell, the directions are too similar.",
     "Explore directions for",
     {"Produce three distinct directions", "Name the priority each direction serves", "Compare directions against the user goal"}},
    {"Accessibility Pass", "accessibility",
     "Check the {n} for accessibility problems and fix them at the design stage.",
     "Reviews the {n} for contrast, focus visibility, target size, labels, reading order and motion against a published accessibility standard.",
     "It measures rather than eyeballs contrast, walks the design with a keyboard-only path, and reads it as a screen reader would announce it.",
     "before the {n} is built, when fixes are still cheap",
     "The result is a list of failures with the criterion each one breaks, its severity and the design change that fixes it.",
     "Test the built result with a keyboard and a screen reader; every issue on the list should be gone and none should be new.",
     "Check the accessibility of",
     {"Measure contrast ratios", "Walk a keyboard-only path", "Check labels as a screen reader announces them"}},
    {"State Designer", "states",
     "Design every state of the {n}: empty, loading, partial, error, success and overflow.",
     "Enumerates the states the {n} can be in and designs each one, including long text, missing data, slow networks and permission limits.",
     "It lists states from the data's point of view, then from the user's, and designs the transitions between them.",
     "when only the happy-path version of the {n} exists",
     "It produces a state sheet with one frame per state, the transitions and the copy for each.",
     "Give the sheet to an engineer and ask which state they would have to invent; the answer should be none.",
     "Design all states of",
     {"Enumerate empty, loading, error and overflow states", "Design transitions between states", "Write copy for every state"}},
    {"Polish Pass", "polish",
     "Give the {n} the finishing pass that makes it look considered: alignment, rhythm and restraint.",
     "Goes over the {n} for misalignments, inconsistent spacing, stray sizes and colours, orphaned words and decoration that adds nothing.",
     "It checks the design at real size on a real device, removes before it adds, and fixes repeated patterns at the system level.",
     "when the {n} works but feels unfinished or cheaper than it should",
     "It produces a list of polish fixes grouped by kind, with before and after for the ones that matter most.",
     "Compare before and after side by side at real size; every fix should be visible or it is not worth the change.",
     "Polish",
     {"Fix alignment and spacing rhythm", "Remove decoration that adds nothing", "Make fixes at the system level"}},
    {"Usability Test Plan", "usability",
     "Plan a usability test of the {n} that observes behaviour instead of collecting opinions.",
     "Plans a usability test of the {n}: the tasks, the participants, the success criteria for each task and the script that keeps the moderator neutral.",
     "It writes tasks as goals without naming interface elements, and decides before testing what counts as success.",
     "when the team disagrees about whether the {n} is clear to users",
     "It produces a test plan with participant criteria, tasks, success measures, a moderator script and an observation sheet.",
     "Pilot the plan with one participant; any task that needed explaining is worded with the answer in it.",
     "Plan a usability test of",
     {"Write tasks as goals, not instructions", "Define success per task", "Keep the moderator script neutral"}},
}};

// These entries are short instructions without {n} or a full stop, so they read the same whatever
// the subject. They share their style with the three-item lists that end the kPractices rows, and
// some topics come close: "Check contrast and focus visibility" sits near "Measure contrast
// ratios" in Accessibility Pass. Keep new wording distinct from those lists, so that the two read
// as separate points if they appear together. The size must follow the contents: with 6 left in
// place and only five strings given, the last std::string_view is empty and the build still
// succeeds.
constexpr std::array<std::string_view, 6> kCaps{
    "Check contrast and focus visibility", "Design empty, loading and error states",
    "Keep spacing on a consistent scale", "Review at real size with real content",
    "Tie design feedback to user goals", "Reduce visual noise",
};

// The order of the arguments is the family name, then subjects, practices and capability lines.
// The tables are constexpr, so they hold their values before any run-time initialisation starts,
// and they last as long as the program, as do the string literals behind them. Keep them at
// namespace scope; moved into a function as plain locals, they would end with the call. kWords
// itself is const but not constexpr, so the declaration alone does not promise that it is built at
// compile time. The name "design" has to differ from the one in engineering.cpp if families are to
// be told apart by it.
const FamilyWords kWords{"design", kSubjects, kPractices, kCaps};

}  // namespace

// This accessor is the way into the tables from other files, because everything above it sits in
// an unnamed namespace. That is also why engineering.cpp can reuse the names kSubjects,
// kPractices, kCaps and kWords without a clash at link time. Each call returns a reference to the
// same object, with no copy and no work done, so callers may keep the reference but cannot change
// the words through it. Avoid calling it from the initialiser of a global in another file: the
// order of dynamic initialisation between files is not fixed, and kWords is not declared
// constexpr.
const FamilyWords& design_words() { return kWords; }

}  // namespace catgen
