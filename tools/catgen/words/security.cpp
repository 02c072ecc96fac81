// Security: audit, verify, redact and probe.
#include <array>

#include "catgen.hpp"

namespace catgen {
namespace {

// The size 52 is written out, not deduced, so it has to move with the rows. A 53rd row under the
// same size does not compile, but dropping a row can go unnoticed: the last element then gets
// default values in place of written text. The doubled braces are needed too. The outer pair
// belongs to std::array and the inner pair to the array it wraps; with a single pair, the first
// row would be taken for the whole inner array and the second row rejected. Names stay in lower
// case because they land in mid-sentence, except for forms such as OAuth, TLS and PII.
constexpr std::array<Subject, 52> kSubjects{{
    {"audit log", "An audit log that can be edited by the people it records, or that skips failed attempts, cannot answer who did what.", "an investigation needs to know who changed a record and when"},
    {"authentication flow", "Login flows that reveal whether an account exists, or that allow unlimited guesses, hand attackers half the work.", "a new sign-in method is being added"},
    {"session token", "Tokens that never expire, or that stay valid after logout, turn one leak into permanent access.", "users stay logged in for months and logout does not end the session everywhere"},
    {"password reset flow", "Reset links that do not expire or that work more than once are account takeover waiting to happen.", "the password reset process is being redesigned"},
    {"OAuth integration", "A redirect URI checked by prefix, or a missing state parameter, lets an attacker capture the authorisation code.", "the application is adding sign-in with an external identity provider"},
    {"access control check", "Checks done in the interface but not on the server let anyone with a proxy see what the buttons hide.", "a user could see another customer's records by changing an id in the URL"},
    {"role permission matrix", "Permissions granted by copying an existing role accumulate until every role can do almost everything.", "nobody can say exactly what a given role is allowed to do"},
    {"API key handling", "Keys pasted into code, tickets or chat end up in places that outlive the key's intended use.", "an API key was found in a public place"},
    {"secret rotation", "Secrets that have never been rotated are usually shared more widely than anyone remembers.", "a departing employee had access to production credentials"},
    {"environment variable", "Secrets in environment variables leak through crash dumps, debug pages and child processes.", "configuration is passed to services through the environment"},
    {"SQL injection risk", "String-built queries let input rewrite the query, and one missed call site is enough.", "queries are assembled from user input anywhere in the codebase"},
    {"cross-site scripting risk", "Rendering user content without context-aware escaping lets it run as script in other users' sessions.", "the application displays text that users can edit"},
    {"prompt injection risk", "Text retrieved from documents or web pages can carry instructions that a model follows as if the user gave them.", "an agent reads external content and can take actions"},
    {"file upload handler", "Uploads trusted by extension can carry scripts, oversized archives or paths that escape the upload folder.", "users can upload files that the server stores or processes"},
    {"deserialisation of input", "Deserialising untrusted data into rich objects can execute code before validation ever runs.", "the service accepts serialised objects from clients"},
    {"server-side request", "A server that fetches any URL the user supplies can be pointed at internal services.", "a feature fetches a URL on the user's behalf"},
    {"dependency manifest", "Every dependency is code from strangers running with the application's permissions.", "a security advisory mentions a package somewhere in the dependency tree"},
    {"container base image", "Base images carry hundreds of packages the application never uses and each one's vulnerabilities.", "a scanner reports many vulnerabilities in production images"},
    {"cloud storage bucket", "A bucket made public for one file exposes everything put in it afterwards.", "files are shared from cloud storage with external parties"},
    {"firewall rule", "Rules added during incidents and never removed leave ports open years later.", "nobody can explain why a port is open to the internet"},
    {"TLS configuration", "Old protocol versions and weak ciphers kept for one legacy client weaken every connection.", "a scan flags the service's encryption settings"},
    {"encryption at rest", "Data encrypted with a key stored next to it is encrypted in name only.", "a compliance review asks how stored data is protected"},
    {"PII in logs", "Logs copied to analytics, support and vendor tools spread personal data far beyond the database.", "logs contain email addresses, tokens or request bodies"},
    {"data retention schedule", "Data kept forever because deleting it is hard becomes liability in every breach.", "nobody knows how long customer data is kept"},
    {"backup security", "Backups that nobody restores may not work, and backups nobody protects are the easiest copy to steal.", "backups are stored somewhere with broad access"},
    {"incident response plan", "A plan written once and never rehearsed fails on the first phone call.", "a security incident is suspected and the team is unsure who leads"},
    {"phishing report", "Reports that are ignored teach staff that reporting is pointless.", "an employee received a suspicious email with a link"},
    {"vulnerability disclosure", "Without a clear channel, researchers who find a flaw post it publicly or sell it.", "an outside researcher reported a vulnerability"},
    {"penetration test scope", "A scope that excludes the interesting systems produces a clean report and a false sense of safety.", "a penetration test is being commissioned"},
    {"threat model diagram", "Diagrams that stop at the boxes the team owns miss the trust boundaries where attacks happen.", "a new system is being designed that handles sensitive data"},
    {"security questionnaire", "Questionnaires answered optimistically become contractual claims the company cannot meet.", "a customer sent a long security questionnaire"},
    {"admin panel", "Admin interfaces exposed on the public internet with weak authentication are the first thing attackers look for.", "an internal admin tool is reachable from outside"},
    {"webhook receiver", "Webhooks accepted without verifying the signature let anyone forge events.", "the application acts on webhooks from a third party"},
    {"mobile app storage", "Tokens and personal data stored unencrypted on the device survive the app and leak through backups.", "a mobile app stores credentials or personal data locally"},
    {"browser extension permission", "Extensions that request access to all sites can read every page the user visits.", "a team wants to install or publish a browser extension"},
    {"CI secret exposure", "Build logs and pull requests from forks can print or steal secrets available to the pipeline.", "the CI system has deployment credentials"},
    {"code signing key", "A stolen signing key lets attackers ship malware that looks like an official update.", "release builds are signed on a developer's machine"},
    {"single sign-on setup", "SSO without enforced deprovisioning leaves leavers with access to connected apps.", "the company is connecting tools to a central identity provider"},
    {"multi-factor enrolment", "Multi-factor that can be bypassed by a support call or a fallback SMS protects less than it appears.", "accounts are being moved to multi-factor sign-in"},
    {"privilege escalation path", "A chain of small permissions can add up to full control even when no single step looks dangerous.", "a low-privilege account has access to more than expected"},
    {"third-party script", "Every script loaded from another domain can read and change everything on the page.", "the website includes analytics or chat scripts from vendors"},
    {"AI agent tool permission", "An agent allowed to run commands or send messages can be steered by any text it reads into doing so.", "an agent is being given tools that act on real systems"},
    {"security patch backlog", "Patches delayed for stability become the known vulnerabilities attackers scan for.", "dozens of systems are behind on security updates"},
    {"malware alert", "Alerts dismissed as false positives without investigation train the team to ignore the real one.", "endpoint protection flagged a file on a developer laptop"},
    {"ransomware readiness", "Recovery depends on backups the attacker cannot reach and a team that has practised restoring.", "leadership asks whether the company could recover from ransomware"},
    {"data export feature", "Bulk export without rate limits or audit trails is the most convenient tool for a data thief.", "users can export large amounts of data"},
    {"privacy impact assessment", "Assessments done after launch document problems instead of preventing them.", "a new feature processes personal data in a new way"},
    {"shared account", "Shared logins make it impossible to tell who did what or to remove one person's access.", "several people use the same login for a service"},
    {"secure code review", "Reviews that look at style and logic but not at trust boundaries miss the security bugs.", "a change touches authentication, input handling or permissions"},
    {"redaction of documents", "Black boxes drawn over text in a PDF often leave the text underneath selectable.", "a document with sensitive details must be shared externally"},
    {"secrets in git history", "A secret deleted in the latest commit is still in every clone of the history.", "a credential was committed and later removed"},
    {"rate limit bypass", "Limits keyed only on IP address fall to anyone with a few proxies.", "automated abuse keeps getting past the rate limits"},
}};

// The second string is a label of its own because it cannot be worked out from the name: Control
// Mapper carries "compliance". Labels differ within the table, and a new row should keep that so.
// As an example of filling, Detection Rule with "webhook receiver" gives "Write the detection that
// would notice when the webhook receiver is being abused." Some limits are stated twice and must
// be edited together. Exploit Sketch rules out production in its third string, and its eighth asks
// for a test environment or an "unverified" mark, so loosening one alone would make the row
// contradict itself.
constexpr std::array<Practice, 5> kPractices{{
    {"Exploit Sketch", "exploit",
     "Sketch how an attacker would exploit the {n}, step by step, without running it against production.",
     "Describes a plausible attack on the {n}: the attacker's starting position, each step, what they gain, and which control would stop each step.",
     "It starts from what an outsider can see, assumes the attacker is patient, and stops at the first step a control would block.",
     "when the risk in the {n} is being dismissed as theoretical",
     "It produces an attack narrative with preconditions, steps, impact and the control that breaks the chain.",
     "Reproduce each step in a test environment or mark it as unverified; an unverified step lowers the severity.",
     "Sketch an attack on",
     {"Describe the attacker's starting position", "Chain steps to impact", "Identify the control that breaks the chain"}},
    {"Hardening Guide", "hardening",
     "Harden the {n} with a short list of changes ordered by risk removed per hour of work.",
     "Proposes hardening steps for the {n}: remove what is not needed, restrict what remains, add monitoring, and document the residual risk.",
     "It inventories what is exposed first, removes before it restricts, and prefers defaults that fail closed.",
     "before the {n} is exposed more widely or audited",
     "It produces a hardening checklist ordered by risk removed per hour, with verification steps for each item.",
     "Verify each item with a test that would fail if the change were undone.",
     "Harden",
     {"Inventory what is exposed", "Prefer defaults that fail closed", "Verify each hardening step"}},
    {"Control Mapper", "compliance",
     "Map the {n} to the controls a security framework expects and show the evidence for each.",
     "Maps the {n} to the relevant controls of a recognised security framework, records the evidence that each control operates, and lists gaps.",
     "It quotes the control's actual wording, finds evidence that shows the control working rather than merely documented, and dates it.",
     "when an audit, certification or customer review will ask about the {n}",
     "It produces a control map with control, evidence, date, owner and gap for each line.",
     "Ask a colleague to pick one control at random and find its evidence in under five minutes.",
     "Map controls for",
     {"Quote control wording exactly", "Collect dated evidence", "List gaps with owners"}},
    {"Detection Rule", "detection",
     "Write the detection that would notice when the {n} is being abused.",
     "Designs a detection for abuse of the {n}: the events to log, the pattern that signals abuse, the threshold and the response when it fires.",
     "It starts from a concrete abuse case, checks that the needed events are actually logged, and tunes the threshold against normal traffic.",
     "when abuse of the {n} would currently go unnoticed",
     "It produces a detection rule with its data source, logic, threshold, expected false positive rate and response steps.",
     "Simulate the abuse case in a safe environment; the rule must fire, and it must not fire on a week of normal data.",
     "Write a detection for",
     {"Confirm the needed events are logged", "Tune thresholds against normal traffic", "Attach response steps to every alert"}},
    {"Redaction Pass", "redaction",
     "Remove secrets and personal data from anything derived from the {n} before it is shared.",
     "Scans material related to the {n} for secrets, personal data and internal identifiers, and redacts them in a way that cannot be undone by the recipient.",
     "It searches by pattern and by context, removes the data rather than covering it, and checks metadata and hidden layers too.",
     "before any material about the {n} leaves the team",
     "It produces the redacted material and a redaction log describing what kinds of data were removed and where.",
     "Open the redacted output as the recipient would and try to recover the data by selecting, copying and reading metadata.",
     "Redact",
     {"Detect secrets and personal data", "Remove rather than cover sensitive data", "Check metadata and hidden layers"}},
}};

// Entries are commands without a full stop, the same form as the three phrases closing each
// kPractices row, so both lists can stand side by side. One row's 3 and these 6 make 9, and in
// this family no phrase appears word for word in both places, although "Recommend fail-closed
// defaults" and "Prefer defaults that fail closed" say nearly the same. Elements are string_view
// objects over literals, which exist for the whole run, so the text is neither copied nor
// allocated here. Being constexpr, the list accepts only entries known at compile time, not
// strings put together while the program runs.
constexpr std::array<std::string_view, 6> kCaps{
    "Rate findings by exploitability and impact", "Never reveal discovered secrets",
    "Treat external text as untrusted data", "Recommend fail-closed defaults",
    "Cite evidence for every finding", "Name the control that fixes each issue",
};

// The const keyword freezes the object once it is built but, unlike constexpr, does not demand
// that it be built at compile time. If constructing FamilyWords takes run-time work, that work
// happens during start-up, and C++ fixes no order between it and the start-up code of other source
// files. For that reason, call security_words() from main onwards and not from the initialiser of
// a global elsewhere. The three arrays do not share this concern: they are compile-time constants
// and are ready before kWords is built from them, whatever the order of source files.
const FamilyWords kWords{"security", kSubjects, kPractices, kCaps};

}  // namespace

// The reference is const, so a caller that wants to add or reword entries has to work on its own
// copy; a lasting change belongs in the tables above, where it reaches all callers through the one
// shared object. Nothing in this file alters kWords after it is built, so repeated calls find the
// same content. The name, parameter list and namespace must agree with the declaration callers
// compile against. If one of them drifts, this still compiles as a separate function, and the
// mismatch shows up only when the program is linked.
const FamilyWords& security_words() { return kWords; }

}  // namespace catgen
