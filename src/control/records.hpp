/*
 * Plain value structs for the cached workspace and the hosted answers, each with a RecordSpec
 * specialization that ties JSON keys to member pointers. The shapes nest from leaves such as Scope
 * and Step up to Control, Me and Snapshot, and a struct stands before the ones that hold it by
 * value. The readers at the end give back a whole record or an error. Equality is defaulted
 * throughout, and merge_controls relies on it to tell which writer changed what. A new field
 * therefore needs a member and an entry in the spec.
 */
#pragma once
// The control-plane record family: the cached hosted workspace in control.json, the answers of
// the hosted workspace, and the records both share. Each record is declared once here; its
// readers and its writer come from core/record.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/record.hpp"

namespace orv {

// An id can repeat, so merge_controls pairs decisions by id and occurrence: two with id d7 get the
// keys (d7, 0) and (d7, 1). Their order in the list decides which copies are compared.
struct Decision {
  std::string id;
  std::string question;
  std::string answer;
  // Zero is the value of a decision without a time; the spec marks it Need::OmitZero, unlike the
  // times of the other records.
  std::int64_t at = 0;
  friend bool operator==(const Decision&, const Decision&) = default;
};

// Merged field by field, after which merge_controls replaces decisions with a merge by id. The
// lists rules and openQuestions get no such step: when both sides changed one, a single side's
// whole list is taken.
struct Contract {
  std::string summary;
  std::string frontend;
  std::string database;
  std::string accounts;
  std::string billing;
  std::string deployment;
  std::vector<std::string> rules;
  std::vector<Decision> decisions;
  std::vector<std::string> openQuestions;
  std::int64_t updatedAt = 0;
  std::string updatedBy;
  friend bool operator==(const Contract&, const Contract&) = default;
};

// Merged as one entry per id, not field by field: if one writer sets status and the other edits
// note, the side that wins the conflict supplies the whole approval.
struct Approval {
  std::string id;
  std::string projectId;
  std::string runId;
  std::string target;
  std::string action;
  std::string risk;
  std::string status;
  std::string note;
  std::int64_t createdAt = 0;
  // Optional, so that no decision time stays distinct from a stored zero.
  std::optional<std::int64_t> decidedAt;
  std::string decidedBy;
  friend bool operator==(const Approval&, const Approval&) = default;
};

// Vectors compare in order, so the same scopes in another order make their Integration unequal and
// count as a change in a merge.
struct Scope {
  std::string id;
  std::string label;
  std::string risk;
  friend bool operator==(const Scope&, const Scope&) = default;
};

// Identified by key where the other merged records use id, which is why merge_controls passes a
// key function of its own for this list.
struct Integration {
  std::string key;
  std::string name;
  std::string category;
  std::string status;
  std::vector<Scope> scopes;
  std::int64_t updatedAt = 0;
  friend bool operator==(const Integration&, const Integration&) = default;
};

// Shares key, name, category and scopes with Integration but carries no status or time. It is
// merged only as part of the whole Catalog, not matched by key.
struct CatalogIntegration {
  std::string key;
  std::string name;
  std::string category;
  std::string blurb;
  std::string risk;
  std::vector<Scope> scopes;
  friend bool operator==(const CatalogIntegration&, const CatalogIntegration&) = default;
};

// A merge does not look at step ids: the Pipeline is the unit, so edits to two different steps of
// one pipeline, made on two sides, do not combine.
struct Step {
  std::string id;
  std::string kind;
  std::string name;
  json::Value config;  // any JSON value, null when absent
  friend bool operator==(const Step&, const Step&) = default;
};

struct Pipeline {
  std::string id;
  std::string name;
  std::string trigger;
  std::vector<Step> steps;
  // The JSON key is updated_at here and in Control but updatedAt in the other records. Changing
  // the string in the spec would leave the value in files already written unread.
  std::int64_t updated_at = 0;
  friend bool operator==(const Pipeline&, const Pipeline&) = default;
};

// Names its pipeline by id only, and merge_controls merges schedules and pipelines separately.
// Code that looks up pipelineId must therefore handle finding no match.
struct Schedule {
  std::string id;
  std::string projectId;
  std::string pipelineId;
  std::string cron;
  std::string label;
  bool enabled = false;
  std::int64_t nextRun = 0;
  std::optional<std::int64_t> lastRun;
  friend bool operator==(const Schedule&, const Schedule&) = default;
};

// Belongs to its PipelineRun: a change to one step's status or detail makes the whole run unequal.
struct RunStep {
  std::string id;
  std::uint32_t ordinal = 0;
  std::string name;
  std::string kind;
  std::string status;
  std::string detail;
  std::optional<std::int64_t> startedAt;
  std::optional<std::int64_t> finishedAt;
  friend bool operator==(const RunStep&, const RunStep&) = default;
};

// Read as part of Control and Snapshot, and alone through read_pipeline_run. A merge takes a run
// whole, with its steps and its approval.
struct PipelineRun {
  std::string id;
  std::string projectId;
  // Optional, while Schedule::pipelineId is a plain string: a run can stand without a pipeline id
  // and still carry a pipelineName.
  std::optional<std::string> pipelineId;
  std::string pipelineName;
  std::string status;
  std::string trigger;
  std::string error;
  std::int64_t createdAt = 0;
  std::optional<std::int64_t> finishedAt;
  std::optional<std::int64_t> durationMs;
  std::vector<RunStep> steps;
  // A full copy, not a reference into Control::approvals. The two are merged apart, so a change to
  // one does not reach the other.
  std::optional<Approval> approval;
  friend bool operator==(const PipelineRun&, const PipelineRun&) = default;
};

// Held in Catalog::skills, so an edit to one text here makes the whole catalog count as changed.
struct Skill {
  std::string id;
  std::string name;
  std::string family;
  std::string summary;
  bool premium = false;
  std::vector<std::string> questions;
  std::vector<std::string> checks;
  std::vector<std::string> procedure;
  friend bool operator==(const Skill&, const Skill&) = default;
};

struct Plan {
  std::string id;
  std::string name;
  // Whole numbers from zero up; the record itself carries no currency or unit.
  std::uint32_t price = 0;
  std::string blurb;
  std::vector<std::string> features;
  friend bool operator==(const Plan&, const Plan&) = default;
};

struct StepKind {
  std::string key;
  std::string name;
  std::string blurb;
  friend bool operator==(const StepKind&, const StepKind&) = default;
};

// Merged as a single value: if one side changed plans and the other changed skills, the winning
// side supplies all the lists.
struct Catalog {
  std::vector<CatalogIntegration> integrations;
  std::vector<Skill> skills;
  std::vector<Plan> plans;
  std::vector<StepKind> stepKinds;
  friend bool operator==(const Catalog&, const Catalog&) = default;
};

// Used in Me::projects and in Control::projects. The latter is merged as one value, so entries
// added on two sides are not combined.
struct ProjectSummary {
  std::string id;
  std::string name;
  std::string slug;
  std::string description;
  std::uint64_t revision = 0;
  // A number here, not the list that the same name holds in Snapshot and Control.
  std::uint32_t pipelines = 0;
  std::uint32_t waiting = 0;
  friend bool operator==(const ProjectSummary&, const ProjectSummary&) = default;
};

struct MeUser {
  std::string sub;
  std::string name;
  std::string email;
  friend bool operator==(const MeUser&, const MeUser&) = default;
};

// Both counts start at zero, so a default-built Usage looks the same as one that reports nothing.
struct Usage {
  std::uint32_t runsToday = 0;
  std::uint32_t pendingApprovals = 0;
  friend bool operator==(const Usage&, const Usage&) = default;
};

// The answer of the account endpoint; never stored.
struct Me {
  // link_and_sync hands the whole answer to apply_me_to_account, and only after the token and
  // address were stored.
  MeUser user;
  std::string plan;
  std::vector<ProjectSummary> projects;
  Usage usage;
  friend bool operator==(const Me&, const Me&) = default;
};

// Has the id, name, slug, description and revision of ProjectSummary, with a time in place of the
// counts; as a separate type it lists its own keys.
struct ProjectMeta {
  std::string id;
  std::string name;
  std::string slug;
  std::string description;
  std::uint64_t revision = 0;
  std::int64_t updatedAt = 0;
  friend bool operator==(const ProjectMeta&, const ProjectMeta&) = default;
};

// One project as the hosted workspace answers it; never stored.
struct Snapshot {
  // Contract and the lists below use the same types as Control, so they need no conversion on the
  // way to the cache. Account, catalog, projects and unsent have no counterpart here.
  ProjectMeta project;
  Contract contract;
  std::vector<Integration> integrations;
  std::vector<Pipeline> pipelines;
  std::vector<Schedule> schedules;
  std::vector<PipelineRun> runs;
  std::vector<Approval> approvals;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// A record read with every key missing holds empty texts here; the default control record
// fills in the plan and the address (see default_control).
struct Account {
  // Set by link_and_sync and cleared by unlink_workspace together with tokenPreview. The other
  // account fields are left as they were, since the cache outlives the link.
  bool linked = false;
  std::string name;
  std::string email;
  std::string plan;
  // Empty means no project is chosen; link_and_sync then asks the user to create or select one.
  std::string projectId;
  std::string projectName;
  std::uint64_t revision = 0;
  // Settles conflicts for the whole record in merge_controls: with 200 on disk and 100 in mine,
  // disk wins where both sides changed a value. With 200 on both, the test for greater fails and
  // mine wins.
  std::int64_t lastSync = 0;
  // Made by token_preview from the token; the token itself is kept in credentials.json, not in
  // this record.
  std::string tokenPreview;
  // Copied from the link once linking succeeded. load_workspace_link does not read it back: the
  // address comes from credentials.json, the environment or the built-in one.
  std::string base;
  friend bool operator==(const Account&, const Account&) = default;
};

// What this machine recorded that the hosted workspace has not taken yet: the ids of decisions
// (sent with the next contract push) and of approval requests (sent with the next request). Kept
// in control.json only, never sent.
struct Unsent {
  // Merged with each id as its own key, so an id removed on one side is not brought back by the
  // other. Base {a}, disk {a, b} and mine {} give {b}.
  std::vector<std::string> decisions;
  std::vector<std::string> approvals;
  friend bool operator==(const Unsent&, const Unsent&) = default;
};

// A member added here needs its own line in merge_controls. The result starts as a copy of mine,
// so without that line another writer's change to the member would be lost.
struct Control {
  // Must be present in the text, but its value is not carried on: read_control_on_disk and
  // merge_controls both set it to 1.
  std::uint32_t schemaVersion = 1;
  Account account;
  Contract contract;
  std::vector<Integration> integrations;
  std::vector<Pipeline> pipelines;
  std::vector<Schedule> schedules;
  std::vector<PipelineRun> runs;
  std::vector<Approval> approvals;
  Catalog catalog;
  std::vector<ProjectSummary> projects;
  // When both sides changed it, the later time is kept even if the other side wins the conflicts:
  // base 10, disk 30 and mine 20 give 30.
  std::int64_t updated_at = 0;
  Unsent unsent;
  friend bool operator==(const Control&, const Control&) = default;
};

// credentials.json: the token (protected at rest) and the linked address.
struct Credentials {
  // Sealed, or plain in an older file, so load_workspace_link asks platform::is_protected before
  // using it.
  std::string token;
  // Empty and blank differ: an empty base lets the environment variable and then the built-in
  // address decide, while one of only spaces gives the built-in address at once.
  std::string base;
  friend bool operator==(const Credentials&, const Credentials&) = default;
};

// ---- declarations, fields in record order ----

template <>
struct RecordSpec<Decision> {
  static constexpr std::string_view name = "Decision";
  // A member left out of this tuple would still take part in equality but would not be read or
  // written, so a record could differ from its own reloaded copy.
  static constexpr auto fields = std::make_tuple(
      field("id", &Decision::id), field("question", &Decision::question), field("answer", &Decision::answer),
      field("at", &Decision::at, Need::OmitZero));
};

template <>
struct RecordSpec<Contract> {
  static constexpr std::string_view name = "Contract";
  static constexpr auto fields = std::make_tuple(
      field("summary", &Contract::summary), field("frontend", &Contract::frontend),
      field("database", &Contract::database), field("accounts", &Contract::accounts),
      field("billing", &Contract::billing), field("deployment", &Contract::deployment),
      field("rules", &Contract::rules), field("decisions", &Contract::decisions),
      field("openQuestions", &Contract::openQuestions), field("updatedAt", &Contract::updatedAt),
      field("updatedBy", &Contract::updatedBy));
};

template <>
struct RecordSpec<Approval> {
  static constexpr std::string_view name = "Approval";
  static constexpr auto fields = std::make_tuple(
      field("id", &Approval::id), field("projectId", &Approval::projectId), field("runId", &Approval::runId),
      field("target", &Approval::target), field("action", &Approval::action), field("risk", &Approval::risk),
      field("status", &Approval::status), field("note", &Approval::note),
      field("createdAt", &Approval::createdAt), field("decidedAt", &Approval::decidedAt),
      field("decidedBy", &Approval::decidedBy));
};

template <>
struct RecordSpec<Scope> {
  static constexpr std::string_view name = "Scope";
  static constexpr auto fields =
      std::make_tuple(field("id", &Scope::id), field("label", &Scope::label), field("risk", &Scope::risk));
};

// Stands after RecordSpec<Scope>, which scopes needs: an explicit specialization must be declared
// before the first use that would instantiate it.
template <>
struct RecordSpec<Integration> {
  static constexpr std::string_view name = "Integration";
  static constexpr auto fields = std::make_tuple(
      field("key", &Integration::key), field("name", &Integration::name),
      field("category", &Integration::category), field("status", &Integration::status),
      field("scopes", &Integration::scopes), field("updatedAt", &Integration::updatedAt));
};

template <>
struct RecordSpec<CatalogIntegration> {
  static constexpr std::string_view name = "CatalogIntegration";
  static constexpr auto fields = std::make_tuple(
      field("key", &CatalogIntegration::key), field("name", &CatalogIntegration::name),
      field("category", &CatalogIntegration::category), field("blurb", &CatalogIntegration::blurb),
      field("risk", &CatalogIntegration::risk), field("scopes", &CatalogIntegration::scopes));
};

// config is a json::Value and has no spec of its own, so its inner shape is not described here.
template <>
struct RecordSpec<Step> {
  static constexpr std::string_view name = "Step";
  static constexpr auto fields = std::make_tuple(field("id", &Step::id), field("kind", &Step::kind),
                                                 field("name", &Step::name), field("config", &Step::config));
};

template <>
struct RecordSpec<Pipeline> {
  static constexpr std::string_view name = "Pipeline";
  static constexpr auto fields = std::make_tuple(
      field("id", &Pipeline::id), field("name", &Pipeline::name), field("trigger", &Pipeline::trigger),
      field("steps", &Pipeline::steps), field("updated_at", &Pipeline::updated_at));
};

template <>
struct RecordSpec<Schedule> {
  static constexpr std::string_view name = "Schedule";
  static constexpr auto fields = std::make_tuple(
      field("id", &Schedule::id), field("projectId", &Schedule::projectId),
      field("pipelineId", &Schedule::pipelineId), field("cron", &Schedule::cron),
      field("label", &Schedule::label), field("enabled", &Schedule::enabled),
      field("nextRun", &Schedule::nextRun), field("lastRun", &Schedule::lastRun));
};

template <>
struct RecordSpec<RunStep> {
  static constexpr std::string_view name = "RunStep";
  static constexpr auto fields = std::make_tuple(
      field("id", &RunStep::id), field("ordinal", &RunStep::ordinal), field("name", &RunStep::name),
      field("kind", &RunStep::kind), field("status", &RunStep::status), field("detail", &RunStep::detail),
      field("startedAt", &RunStep::startedAt), field("finishedAt", &RunStep::finishedAt));
};

// Optional members, lists and nested records are all declared with the same plain field call; the
// member's type tells them apart.
template <>
struct RecordSpec<PipelineRun> {
  static constexpr std::string_view name = "PipelineRun";
  static constexpr auto fields = std::make_tuple(
      field("id", &PipelineRun::id), field("projectId", &PipelineRun::projectId),
      field("pipelineId", &PipelineRun::pipelineId), field("pipelineName", &PipelineRun::pipelineName),
      field("status", &PipelineRun::status), field("trigger", &PipelineRun::trigger),
      field("error", &PipelineRun::error), field("createdAt", &PipelineRun::createdAt),
      field("finishedAt", &PipelineRun::finishedAt), field("durationMs", &PipelineRun::durationMs),
      field("steps", &PipelineRun::steps), field("approval", &PipelineRun::approval));
};

template <>
struct RecordSpec<Skill> {
  static constexpr std::string_view name = "Skill";
  static constexpr auto fields = std::make_tuple(
      field("id", &Skill::id), field("name", &Skill::name), field("family", &Skill::family),
      field("summary", &Skill::summary), field("premium", &Skill::premium),
      field("questions", &Skill::questions), field("checks", &Skill::checks),
      field("procedure", &Skill::procedure));
};

template <>
struct RecordSpec<Plan> {
  static constexpr std::string_view name = "Plan";
  static constexpr auto fields =
      std::make_tuple(field("id", &Plan::id), field("name", &Plan::name), field("price", &Plan::price),
                      field("blurb", &Plan::blurb), field("features", &Plan::features));
};

template <>
struct RecordSpec<StepKind> {
  static constexpr std::string_view name = "StepKind";
  static constexpr auto fields = std::make_tuple(field("key", &StepKind::key), field("name", &StepKind::name),
                                                 field("blurb", &StepKind::blurb));
};

// The key integrations also occurs in Control and Snapshot, but its elements here are
// CatalogIntegration, with blurb and risk and without status.
template <>
struct RecordSpec<Catalog> {
  static constexpr std::string_view name = "Catalog";
  static constexpr auto fields = std::make_tuple(
      field("integrations", &Catalog::integrations), field("skills", &Catalog::skills),
      field("plans", &Catalog::plans), field("stepKinds", &Catalog::stepKinds));
};

template <>
struct RecordSpec<ProjectSummary> {
  static constexpr std::string_view name = "ProjectSummary";
  static constexpr auto fields = std::make_tuple(
      field("id", &ProjectSummary::id), field("name", &ProjectSummary::name),
      field("slug", &ProjectSummary::slug), field("description", &ProjectSummary::description),
      field("revision", &ProjectSummary::revision), field("pipelines", &ProjectSummary::pipelines),
      field("waiting", &ProjectSummary::waiting));
};

template <>
struct RecordSpec<MeUser> {
  static constexpr std::string_view name = "MeUser";
  static constexpr auto fields =
      std::make_tuple(field("sub", &MeUser::sub), field("name", &MeUser::name), field("email", &MeUser::email));
};

template <>
struct RecordSpec<Usage> {
  static constexpr std::string_view name = "Usage";
  static constexpr auto fields = std::make_tuple(field("runsToday", &Usage::runsToday),
                                                 field("pendingApprovals", &Usage::pendingApprovals));
};

template <>
struct RecordSpec<Me> {
  static constexpr std::string_view name = "Me";
  static constexpr auto fields = std::make_tuple(field("user", &Me::user), field("plan", &Me::plan),
                                                 field("projects", &Me::projects), field("usage", &Me::usage));
};

template <>
struct RecordSpec<ProjectMeta> {
  static constexpr std::string_view name = "ProjectMeta";
  static constexpr auto fields = std::make_tuple(
      field("id", &ProjectMeta::id), field("name", &ProjectMeta::name), field("slug", &ProjectMeta::slug),
      field("description", &ProjectMeta::description), field("revision", &ProjectMeta::revision),
      field("updatedAt", &ProjectMeta::updatedAt));
};

// The keys from contract to approvals are those of Control, but contract is marked Required there
// and not here.
template <>
struct RecordSpec<Snapshot> {
  static constexpr std::string_view name = "Snapshot";
  static constexpr auto fields = std::make_tuple(
      field("project", &Snapshot::project), field("contract", &Snapshot::contract),
      field("integrations", &Snapshot::integrations), field("pipelines", &Snapshot::pipelines),
      field("schedules", &Snapshot::schedules), field("runs", &Snapshot::runs),
      field("approvals", &Snapshot::approvals));
};

template <>
struct RecordSpec<Account> {
  static constexpr std::string_view name = "Account";
  static constexpr auto fields = std::make_tuple(
      field("linked", &Account::linked), field("name", &Account::name), field("email", &Account::email),
      field("plan", &Account::plan), field("projectId", &Account::projectId),
      field("projectName", &Account::projectName), field("revision", &Account::revision),
      field("lastSync", &Account::lastSync), field("tokenPreview", &Account::tokenPreview),
      field("base", &Account::base));
};

template <>
struct RecordSpec<Unsent> {
  static constexpr std::string_view name = "Unsent";
  static constexpr auto fields =
      std::make_tuple(field("decisions", &Unsent::decisions), field("approvals", &Unsent::approvals));
};

// The fields marked Required keep an unrelated or empty JSON object from passing as a control
// record. Need::Local sets unsent apart as belonging to this machine.
template <>
struct RecordSpec<Control> {
  static constexpr std::string_view name = "Control";
  static constexpr auto fields = std::make_tuple(
      field("schemaVersion", &Control::schemaVersion, Need::Required),
      field("account", &Control::account, Need::Required), field("contract", &Control::contract, Need::Required),
      field("integrations", &Control::integrations), field("pipelines", &Control::pipelines),
      field("schedules", &Control::schedules), field("runs", &Control::runs),
      field("approvals", &Control::approvals), field("catalog", &Control::catalog),
      field("projects", &Control::projects), field("updated_at", &Control::updated_at),
      field("unsent", &Control::unsent, Need::Local));
};

// Neither key is marked Required; load_workspace_link copes with an empty token and with an empty
// base.
template <>
struct RecordSpec<Credentials> {
  static constexpr std::string_view name = "Credentials";
  static constexpr auto fields =
      std::make_tuple(field("token", &Credentials::token), field("base", &Credentials::base));
};

// ---- readers and writers the program uses (one instantiation each, in records_*.cpp) ----

// control.json as a whole, strict, with positions.
Result<Control> read_control_text(std::string_view text);
std::string write_control_text(const Control& control);

// Hosted answers, from the parsed value.
Result<Me> read_me(const json::Value& answer);
// Takes a value that is already parsed, as the other hosted readers do, so a failure concerns the
// shape of the answer and not JSON syntax.
Result<Catalog> read_catalog(const json::Value& answer);
Result<Snapshot> read_snapshot(const json::Value& answer);
// Uses the same spec as the elements of Snapshot::runs, for a run that comes on its own.
Result<PipelineRun> read_pipeline_run(const json::Value& value);

// A sealed token is still sealed in the result; load_workspace_link unseals it afterwards. An
// error here ends up in the link's unreadable text.
Result<Credentials> read_credentials_text(std::string_view text);
// Callers seal the token first: write_credentials and seal_plain_token both pass the output of
// platform::protect.
std::string write_credentials_text(const Credentials& credentials);

}  // namespace orv
