// Communication: email, meetings, decks and updates.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// The middle string names the mistake and the last one describes the moment someone runs into it,
// and the two are written to work separately. For "escalation email" the mistake is venting
// instead of asking for a decision, while the situation is only that "a blocker needs someone more
// senior to intervene". When adding a row, keep the situation free of the diagnosis, start it in
// lowercase and leave off the full stop, as the other rows do. Nothing in the table checks for a
// repeated name, so look for an existing row first and raise the length of 52 to match.
constexpr std::array<Subject, 52> kSubjects{{
    {"status update", "Updates that list activity instead of progress against the goal leave readers unable to tell whether anything is at risk.", "a weekly update is due and the project is slipping"},
    {"escalation email", "An escalation that vents instead of asking for a specific decision gets sympathy and no action.", "a blocker needs someone more senior to intervene"},
    {"bad news message", "Bad news softened until it is unclear arrives twice: once vaguely, and again when the consequences land.", "a deadline will be missed and the client does not know yet"},
    {"apology to a customer", "Apologies that explain the company's difficulties before acknowledging the customer's read as excuses.", "a customer was harmed by a mistake and is angry"},
    {"meeting agenda", "Meetings without an agenda drift to whatever the most senior person wants to talk about.", "a recurring meeting keeps running over without decisions"},
    {"meeting invite", "An invite with no purpose or preparation request wastes the first ten minutes of the meeting.", "a meeting is being booked with busy people"},
    {"decision meeting", "A meeting that ends in we will think about it usually means the decision-maker was not in the room or the options were unclear.", "a decision has been discussed in three meetings without being made"},
    {"one-to-one conversation", "One-to-ones that become status meetings lose the space for the conversations that are hard to have elsewhere.", "one-to-ones have become repetitive updates"},
    {"feedback conversation", "Feedback about personality instead of behaviour puts people on the defensive and changes nothing.", "someone needs to hear that their work is falling short"},
    {"performance review comment", "Vague praise and vague criticism both leave the person unsure what to keep or change.", "written reviews are due for a team"},
    {"all-hands presentation", "Presentations to a whole company that cover every team's news leave everyone remembering nothing.", "a company-wide meeting is being planned"},
    {"slide deck", "Slides full of text make the audience read instead of listen, and slides with no text make the deck useless afterwards.", "a presentation needs to work both live and when shared later"},
    {"board update", "Board updates that only report good news lose credibility when the bad news arrives.", "a quarterly board update is due with mixed results"},
    {"investor update email", "Investor updates that skip asks miss the one thing investors can actually help with.", "a monthly investor update is overdue"},
    {"incident communication", "Silence during an outage makes customers assume the worst and flood support.", "a service is down and customers are noticing"},
    {"change announcement", "Announcing a change without saying what it means for each group leaves everyone asking the same questions.", "a process or tool is changing for many people at once"},
    {"reorganisation announcement", "Reorg news delivered by email before managers are briefed turns the next day into rumours.", "a team structure is about to change"},
    {"cold outreach email", "Cold emails about the sender's company instead of the recipient's problem get deleted unread.", "someone needs to reach a person who does not know them"},
    {"follow-up email", "Follow-ups that only ask whether the last email was seen add no reason to reply.", "an important email has gone unanswered for a week"},
    {"request for help", "A request that does not say what has been tried and what is needed makes helpers start from zero.", "someone is stuck and needs help from another team"},
    {"saying no to a request", "A no without a reason or an alternative damages the relationship more than the refusal itself.", "a request must be declined without losing goodwill"},
    {"negotiation email", "Opening a negotiation by defending a position leaves no room to explore interests.", "terms are being negotiated by email"},
    {"difficult conversation", "Hard conversations postponed until emotions run high go worse than ones held early.", "tension between two colleagues is affecting the team"},
    {"conflict mediation", "Mediators who judge who is right end up as a third party to the conflict.", "two people or teams are stuck in a disagreement"},
    {"team kickoff", "Kickoffs that skip roles and working agreements leave those to be argued over later.", "a new project team is starting"},
    {"handover note", "Handover notes that list tasks without their context leave the successor to rediscover every decision.", "someone is going on leave or changing roles"},
    {"out-of-office message", "An out-of-office that gives no alternative contact leaves urgent requests waiting.", "someone is going away for two weeks"},
    {"customer newsletter", "Company news written for insiders means nothing to customers.", "a quarterly customer newsletter is due"},
    {"press release", "Releases written in corporate language get ignored by journalists who need a story.", "the company has news it wants covered"},
    {"media interview preparation", "Interviewees without prepared messages answer the question asked and miss the story they wanted told.", "a spokesperson has an interview tomorrow"},
    {"crisis statement", "Statements that lawyers have drained of content read as evasion.", "the company must respond publicly to something going wrong"},
    {"stakeholder briefing", "Briefings that start with background lose busy stakeholders before the ask.", "a senior stakeholder has ten minutes to be briefed"},
    {"cross-team request", "Requests to another team that arrive without priority or deadline land at the bottom of their queue.", "work depends on another team that has its own priorities"},
    {"chat channel etiquette", "Channels where urgent and casual messages mix train people to ignore notifications.", "important messages in team chat keep getting missed"},
    {"async written proposal", "Proposals shared for comment without a deadline or a decision-maker gather comments forever.", "a team wants to decide something without a meeting"},
    {"workshop facilitation", "Workshops that let the loudest voices dominate produce their ideas and everyone else's resentment.", "a group workshop needs to produce a decision"},
    {"brainstorm session", "Brainstorms that judge ideas as they arrive produce few ideas and safe ones.", "a team needs fresh options quickly"},
    {"retrospective meeting", "Retros that collect complaints without owners repeat the same list every month.", "team retrospectives feel repetitive"},
    {"demo script", "Demos improvised live tend to show the feature the presenter likes, not the one the audience needs.", "a product demo is scheduled for prospects"},
    {"customer call summary", "Call notes that capture the conversation but not the commitments lose track of who promised what.", "a customer call just ended with several commitments"},
    {"support reply template", "Templates that sound like templates make customers feel processed rather than helped.", "support agents reuse canned replies heavily"},
    {"thank-you note", "Thanks that are generic feel obligatory rather than sincere.", "someone went out of their way to help"},
    {"introduction email", "An introduction that does not say why the two people should talk leaves both wondering what to do.", "two contacts would benefit from meeting each other"},
    {"job offer conversation", "Offers delivered without warmth or clarity start the relationship on the wrong foot.", "a candidate is about to receive an offer"},
    {"rejection message to a candidate", "Rejections that are late or generic damage the employer's reputation with people who will talk.", "candidates need to be told they were not selected"},
    {"public talk proposal", "Talk proposals that describe the topic instead of what the audience will learn get rejected.", "a conference call for proposals closes soon"},
    {"panel moderation", "Moderators who let panellists give speeches turn a discussion into four lectures.", "someone is moderating a panel next week"},
    {"community announcement", "Announcements to an open community that skip the reasons invite suspicion.", "a project is changing its governance or licence"},
    {"email thread summary", "Long threads hide the current state of a decision under everyone's replies.", "someone joins a long email thread and needs to catch up"},
    {"executive ask", "Asks buried at the end of a long message get missed by readers who skim.", "a message to an executive needs a decision"},
    {"quarterly business review", "Reviews that present data without recommendations leave the customer to draw their own conclusions.", "a quarterly review with a key customer is coming up"},
    {"team charter", "A charter nobody refers to after the kickoff is a poster, not an agreement.", "a team keeps arguing about how it works together"},
}};

// A row has ten initialisers: title, short lowercase tag, an instruction, the same idea in the
// third person, the method, the occasion, the output, a way to check the result, an opening
// phrase, and three short skills in their own braces. The occasion is a clause that starts with
// "when" or "before" and has no full stop, whereas the method, output and check are complete
// sentences. The opening phrase stops before its object: "Adjust the tone of" needs something like
// "the board update" after it. A new row must follow this order, because exchanging two
// neighbouring strings raises no compile error.
constexpr std::array<Practice, 5> kPractices{{
    {"Message Drafter", "message",
     "Draft the {n} so that the reader knows in the first line what is needed from them.",
     "Writes the {n} with the ask or the news in the first line, the context after it, and a clear next step with a date.",
     "It identifies the one reader who must act, writes for them, and trims everything that does not help them act.",
     "when the {n} has to be sent today and the stakes are real",
     "It produces a ready-to-send draft with a subject line, the ask first and a concise body.",
     "Read only the first two lines of the draft; the reader should already know what is asked and by when.",
     "Draft",
     {"Put the ask in the first line", "Write for the reader who must act", "End with a dated next step"}},
    {"Tone Tuner", "tone",
     "Adjust the tone of the {n} so that it is firm where it must be and warm where it can be.",
     "Reads the {n} for how it will land: defensiveness, blame, hedging, false cheer or coldness, and rewrites the phrases responsible.",
     "It reads the message as the recipient on a bad day, marks every phrase that could sting, and offers a neutral alternative.",
     "when the {n} is going to someone upset, senior or sceptical",
     "It produces a revised version and a short list of the phrases changed and why.",
     "Ask a colleague how they would feel receiving each version; the revised one should provoke fewer questions and no defensiveness.",
     "Adjust the tone of",
     {"Spot phrases that read as blame", "Remove hedging that weakens the ask", "Keep firmness without coldness"}},
    {"Talking Points", "talking-points",
     "Prepare the three points to land and the hard questions to expect for the {n}.",
     "Prepares talking points for the {n}: the three messages that must land, the evidence for each and answers to the questions most likely to derail it.",
     "It writes the messages as complete sentences, lists the awkward questions honestly, and drafts a short truthful answer to each.",
     "before the {n} happens live, with no chance to edit",
     "The output is a one-page sheet of key messages, evidence, likely questions and answers.",
     "Rehearse with someone playing the sceptic; any question that produces a long answer needs a shorter one.",
     "Prepare talking points for",
     {"Write the three key messages", "Anticipate the hardest questions", "Draft short truthful answers"}},
    {"Summary Writer", "summary",
     "Summarise the {n} into decisions, actions and open questions.",
     "Condenses the {n} into what was decided, who will do what by when, and what remains open, in that order.",
     "It extracts commitments with their owners and dates first, then decisions, and leaves discussion detail out.",
     "when people who were not there need to know what the {n} means for them",
     "It produces a short summary with decisions, an action list with owners and dates, and open questions.",
     "Every action in the summary should have one owner and one date; check with each owner that they agree.",
     "Summarise",
     {"Extract decisions", "List actions with owners and dates", "Record open questions"}},
    {"Audience Adapter", "audience",
     "Rewrite the {n} for a different audience without changing the facts.",
     "Adapts the {n} for a specific audience: what they already know, what they care about, and the level of detail they can use.",
     "It asks what the audience will do with the message, removes what they do not need, and adds what they would ask.",
     "when the same {n} has to reach engineers, executives and customers",
     "It produces one version per audience with the facts held constant and the framing adjusted.",
     "Put the versions side by side and check that no fact differs between them; only emphasis and detail should change.",
     "Adapt",
     {"Keep facts constant across versions", "Adjust detail to the audience", "Answer the audience's likely question"}},
}};

// These phrases hold for the family as a whole rather than for one subject or practice, so they
// carry no {n} marker and must make sense alone. Each is a short imperative with a capital letter
// and no full stop, the same shape as the three skills that close a practice row, so the two kinds
// can stand side by side in one list. Some overlap in meaning is already there: "Lead with the
// ask" is close to "Put the ask in the first line" in the first practice. Reword a new phrase if
// it would merely repeat a skill.
constexpr std::array<std::string_view, 6> kCaps{
    "Lead with the ask", "Name owners and dates for actions",
    "Adjust tone to the reader", "Keep messages short enough for a phone",
    "Anticipate the reader's questions", "Separate facts from interpretation",
};

// The string "communication" is the family's own label and is separate from the short tags inside
// the practice rows, such as "tone" or "summary". It is a plain literal that nothing here ties to
// the function name below, so renaming one does not rename the other. The table names are the same
// in each family's source, and the unnamed namespace is what lets them coexist in one program:
// each translation unit gets its own kSubjects, kPractices, kCaps and kWords. A family copied to
// make a new one therefore needs a new label and a new accessor name, while the table names can
// stay.
const FamilyWords kWords{"communication", kSubjects, kPractices, kCaps};

}  // namespace

// The accessor sits outside the unnamed namespace but inside catgen, which gives it external
// linkage; moved a few lines up, it would become private to this translation unit and calls from
// elsewhere would fail to link. Its name carries the family because accessors of the same
// namespace share one set of names, and two functions with the same signature would clash. Bind
// the result to a const reference: writing "auto words = communication_words();" drops the
// reference and makes a separate FamilyWords object, where "const auto& words" keeps using the
// shared one.
const FamilyWords& communication_words() { return kWords; }

}  // namespace catgen
