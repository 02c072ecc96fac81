// Vision: images, charts, screenshots, documents and video.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// Names must differ from one another, because the name is what tells one filled template from the
// next: two rows both called "flowchart" would turn "Read"-style templates into identical
// sentences. A name may start with a vowel or a consonant, since the templates put "the" before
// {n} and never "a" or "an"; "error dialog screenshot" and "bar chart image" both fit. It may also
// contain an article of its own further in, as in "what the table in a PDF shows". No row contains
// {n}, so text inserted into a template brings no new placeholder, and one pass of replacement is
// enough.
constexpr std::array<Subject, 52> kSubjects{{
    {"application screenshot", "A screenshot shows one state at one size; it says nothing about what happens on click or at another width.", "a bug report arrives with only a screenshot attached"},
    {"error dialog screenshot", "The text in an error dialog is often cut off, and the window behind it holds the real clue.", "a user sends a picture of an error message"},
    {"bar chart image", "A bar chart with a truncated axis turns a small difference into a dramatic one.", "a chart in a report seems to show a big change"},
    {"line chart image", "Two lines on different axes can be made to appear correlated or not by scaling alone.", "a chart with two series and two axes is used to argue a relationship"},
    {"scatter plot", "A cloud of points suggests a trend that the eye invents, and outliers dominate the impression.", "someone reads a trend from a scatter plot"},
    {"dashboard screenshot", "A dashboard captured without its filters and date range is a number without a question.", "a dashboard image is circulating with a surprising figure"},
    {"scanned invoice", "Scans skew, blur and crop fields, and a misread digit in an amount is easy to miss.", "invoices arrive as scans and need their fields extracted"},
    {"receipt photo", "Receipts fade, curl and mix printed totals with handwritten notes.", "expense receipts are photographed on phones"},
    {"handwritten note", "Handwriting varies so much that confident transcription of unclear words is guesswork.", "notes from a whiteboard or notebook need to be typed up"},
    {"whiteboard photo", "Whiteboard photos mix several conversations, arrows that cross and text written at angles.", "a meeting ended and the only record is a photo of the whiteboard"},
    {"architecture diagram", "Boxes and arrows leave out direction, protocol and what happens when a box is down.", "a system diagram is the main documentation of a design"},
    {"flowchart", "Flowcharts drawn by hand often have branches that lead nowhere or loops without exits.", "a process is documented only as a flowchart image"},
    {"user interface mockup", "Mockups show the designer's content, which is always the perfect length.", "a design mockup needs review before it is built"},
    {"product photo", "Lighting and angle can hide defects or change how colours appear.", "product images are being prepared for a store listing"},
    {"damage photo", "One photo cannot show depth, scale or how long the damage has existed.", "an insurance or warranty claim includes photos of damage"},
    {"medical image", "Images interpreted outside a clinical context invite confident conclusions that only a specialist should draw.", "someone asks what a medical scan shows"},
    {"satellite image", "Resolution, season and time of day change what a satellite image appears to show.", "a satellite picture is used as evidence of change on the ground"},
    {"map screenshot", "Map tiles cached from different dates can show roads or buildings that no longer exist.", "a decision depends on what a map image shows"},
    {"table in a PDF", "Tables extracted from PDFs lose merged cells, footnotes and the column a number belongs to.", "figures must be pulled from a table in a PDF report"},
    {"form scan", "Checkboxes, crossed-out answers and signatures are easy to misread when a form is scanned.", "paper forms are being digitised"},
    {"slide image", "Slides photographed at an angle lose their small print, which is often the source.", "someone shares a photo of a conference slide"},
    {"meme image", "Images with text overlays often put words in the mouths of real people.", "an image with a quote attributed to someone is spreading"},
    {"manipulated photo", "Cloned areas, mismatched shadows and odd edges are signs of editing but not proof.", "a photo looks too perfect or too dramatic"},
    {"AI-generated image", "Generated images have telltale errors in hands, text and reflections, but those tells are disappearing.", "an image may have been generated rather than photographed"},
    {"video frame", "A single frame loses the motion that tells what happened before and after.", "a still from a video is offered as evidence"},
    {"screen recording", "Screen recordings show what happened but not the state before the recording started.", "a bug report comes with a screen recording"},
    {"security camera footage", "Low frame rates and resolution make identification unreliable.", "footage is being reviewed after an incident"},
    {"chart accessibility", "Charts with no alt text or data table are invisible to screen reader users.", "charts are being published in a report"},
    {"image alt text", "Alt text that says image of chart tells a blind reader nothing about what the chart shows.", "images on a website lack useful descriptions"},
    {"colour in an image", "Colours shift with screens, lighting and compression, so exact colour judgements from photos are unreliable.", "a colour needs to be identified from a photo"},
    {"text in a photo", "Small or angled text in photos is often misread by both people and models.", "a sign or label in a photo needs reading"},
    {"document layout", "Multi-column layouts get read across columns instead of down them.", "a document's text must be extracted in reading order"},
    {"infographic", "Infographics compress sources into pictures and usually drop the sources.", "an infographic is being cited as a source"},
    {"logo recognition", "Logos are often similar, and partial views can match the wrong brand.", "an image shows a logo that needs identifying"},
    {"visual regression diff", "Pixel differences flag anti-aliasing and font rendering changes as failures.", "screenshot tests fail after an unrelated change"},
    {"design screenshot comparison", "Comparing built screens with designs by eye misses small spacing and colour drifts.", "a built screen needs checking against its design"},
    {"photo of a physical device", "Indicator lights, cables and labels in a device photo hold the diagnosis, if they are visible.", "someone sends a photo of hardware that is not working"},
    {"equipment gauge photo", "Reading a gauge from a photo depends on angle, glare and the scale's units.", "a reading must be taken from a photographed gauge"},
    {"plant or animal photo", "Similar species differ in details that a photo often does not show clearly.", "someone asks what species is in a photo"},
    {"floor plan image", "Scale bars are missing or wrong, and measurements read from images are approximate.", "a floor plan image is used to estimate room sizes"},
    {"chart data extraction", "Values read off a chart image are estimates bounded by the chart's resolution.", "numbers must be recovered from a chart whose data is lost"},
    {"comic or storyboard panel", "Panels tell a sequence that depends on reading order and implied time.", "a storyboard must be turned into a written script"},
    {"identity document image", "ID images are sensitive personal data and their checks require proper verification, not a visual guess.", "a process asks to verify an identity from a photo"},
    {"presentation handout", "Handouts printed from slides lose speaker notes and animations.", "a handout is the only record of a talk"},
    {"code screenshot", "Code in screenshots cannot be copied, searched or run, and transcription introduces typos.", "someone shares code as an image"},
    {"terminal output screenshot", "Cropped terminal output often hides the first error, which is the one that matters.", "a user sends a screenshot of a failing command"},
    {"graph visualisation", "Force-directed graph layouts place nodes for readability, not meaning, so closeness may signify nothing.", "conclusions are being drawn from a network diagram"},
    {"heat map", "Colour scales with no legend or a rainbow palette mislead about which differences are large.", "a heat map is used to choose where to focus"},
    {"before and after photo", "Different lighting, angles or crops can manufacture an improvement.", "a before and after comparison is used to show a result"},
    {"image crop", "Crops can remove context that changes the meaning of what remains.", "a cropped image is shared as evidence"},
    {"video transcript alignment", "Transcripts drift from video timing and misattribute speakers.", "a video needs captions or a searchable transcript"},
    {"chart redesign", "Charts copied from tool defaults bury the one comparison the reader needs.", "a chart is accurate but nobody understands it"},
}};

// The strings lean on each other in order. The third is a command ("Extract the structured data
// from"), the fourth restates it in the third person ("Pulls fields, values and tables out of"),
// and the fifth and seventh open with "It", which makes sense only after text that has said what
// "it" is. Moving them to the front of a description would leave the pronoun with nothing to refer
// to. The eighth is a check on the result and has to match the seventh: Data Extractor promises a
// confidence for each value, and its check then judges those flags against the image.
constexpr std::array<Practice, 5> kPractices{{
    {"Reader", "image-reading",
     "Describe exactly what the {n} shows and mark what it does not settle.",
     "Reads the {n} carefully and reports what is visible, what is legible, what is inferred and what cannot be determined from the pixels.",
     "It describes before it interprets, quotes visible text exactly, and marks every reading it is less than sure of.",
     "when a decision depends on what the {n} shows",
     "It produces a description in three parts: observed, inferred and undetermined, with confidence marked on each reading.",
     "Compare the description with the original source where one exists; every undetermined item should be one that the image truly cannot settle.",
     "Read",
     {"Separate observation from inference", "Quote visible text exactly", "Mark what the image cannot settle"}},
    {"Data Extractor", "extraction",
     "Extract the structured data from the {n} with a confidence flag on each value.",
     "Pulls fields, values and tables out of the {n} into structured form, flagging each value that was unclear, estimated or missing.",
     "It defines the expected fields first, extracts each with its location in the image, and never fills a gap with a plausible guess.",
     "when the {n} holds data that needs to go into a system",
     "It produces structured output with one row per value, its location, its confidence and a flag for anything estimated.",
     "Spot-check a sample of values against the image; any error in a high-confidence value means the confidence flags are too generous.",
     "Extract the data from",
     {"Define expected fields before extracting", "Record each value's location", "Flag unclear or estimated values"}},
    {"Authenticity Check", "authenticity",
     "Look for signs that the {n} was edited, generated or taken out of context.",
     "Examines the {n} for editing artefacts, generation tells, inconsistent lighting or shadows, and signs of reuse from another context.",
     "It checks metadata where available, looks for earlier copies of the image, and lists every anomaly with what could innocently explain it.",
     "before the {n} is used as evidence or shared widely",
     "It produces an authenticity note with anomalies found, innocent explanations, earlier copies found and an overall assessment.",
     "The assessment should never claim certainty of authenticity; it should say what was checked and what was not.",
     "Check the authenticity of",
     {"Look for editing and generation artefacts", "Search for earlier copies", "Give innocent explanations for anomalies"}},
    {"Describer", "description",
     "Write a description of the {n} that gives a blind reader the same information a sighted one gets.",
     "Writes alternative text and a longer description for the {n} that conveys its purpose and content, not just its appearance.",
     "It asks why the image is there, describes what serves that purpose first, and puts data in a table rather than prose.",
     "when the {n} is published where screen reader users will meet it",
     "It produces short alt text, a long description where needed, and a data table for any chart.",
     "Read the description without the image and ask whether the key point of the image comes through.",
     "Describe",
     {"Describe purpose before appearance", "Write short alt text and a long description", "Provide a data table for charts"}},
    {"Comparison", "comparison",
     "Compare two versions of the {n} and list every meaningful difference.",
     "Compares two versions of the {n} region by region and lists differences that matter, separating them from rendering noise.",
     "It aligns the two versions, compares region by region, and classifies each difference as content, layout, colour or noise.",
     "when two versions of the {n} should match or when a change needs documenting",
     "It produces a difference list with location, kind, severity and a crop of each difference.",
     "Check the list against a pixel diff; any large region in the diff missing from the list needs explaining.",
     "Compare two versions of",
     {"Align versions before comparing", "Classify differences by kind", "Separate real changes from rendering noise"}},
}};

// Three of these six repeat the closing phrases of the Reader practice word for word: "Separate
// observation from inference", "Quote visible text exactly" and "Mark what the image cannot
// settle". Joining the two lists for Reader therefore gives 3 + 6 = 9 entries but only 6 different
// ones, while each of the other four practices gives 9 different ones. Code that combines them has
// to expect repeats. The texts are separate literals with no shared constant, so rewording one
// copy alone makes the pair differ and a comparison of exact text no longer sees them as the same
// phrase.
constexpr std::array<std::string_view, 6> kCaps{
    "Separate observation from inference", "Quote visible text exactly",
    "Flag low-confidence readings", "Mark what the image cannot settle",
    "Extract tables into structured form", "Write useful alt text",
};

// Array length is part of the type in C++: std::array<Subject, 52> and std::array<Subject, 53> are
// unrelated types. The research, security and vision tables all use the lengths 52, 5 and 6, so
// before giving one family a different length, check that the FamilyWords fields accept it. The
// values are matched by position: family name, subjects, practices, then the phrases that belong
// to the family as a whole. The name "vision" is plain text that the compiler cannot compare with
// the accessor's name, so a wrong family name pasted in from a sibling file would still build.
const FamilyWords kWords{"vision", kSubjects, kPractices, kCaps};

}  // namespace

// Callers need no set-up or clean-up call around this function, and calling it inside a loop costs
// no more than returning a reference. The address it yields does not change during the run, so it
// can be kept as a pointer or used to recognise the family. Since research_words() and
// security_words() return the same type, code written against FamilyWords handles the three
// families alike, and the choice of family lies only in which function is called. The arrays stay
// hidden behind that type, so they can be renamed or rearranged here without touching the callers'
// source.
const FamilyWords& vision_words() { return kWords; }

}  // namespace catgen
