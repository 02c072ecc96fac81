// An agent-side MCP client drives the hosted-workspace tools of `orvelant-native --mcp` against
// the stand-in hosted workspace running as its own process. After every call the test reads the
// stand-in's request log and the data folder's control.json.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { mkdtempSync, rmSync, readFileSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const bin = process.env.ORVELANT_BIN;
const standinBin = process.env.ORVELANT_STANDIN_HOSTED;
// A launcher (Wine, for the Windows program) runs the program when one is named; the stand-in
// stays a program of this machine, reached over loopback as a remote workspace would be.
const launcher = process.env.ORVELANT_LAUNCHER;
assert.ok(bin, "ORVELANT_BIN names the program under test");
assert.ok(standinBin, "ORVELANT_STANDIN_HOSTED names the stand-in hosted workspace");

const TOKEN = "tok-interop-5c1e0d7a9b";

// The stand-in: its first stdout line is the base URL; each command written to stdin is
// acknowledged with one line.
async function startStandin(logPath) {
  const child = spawn(standinBin, ["--log", logPath, "--token", TOKEN, "--lifetime", "60"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const nextLine = async () => {
    const { value, done } = await lines.next();
    assert.ok(!done, "the stand-in ended early");
    return value;
  };
  const base = await nextLine();
  assert.match(base, /^http:\/\/127\.0\.0\.1:\d+$/);
  return {
    base,
    async command(line) {
      child.stdin.write(line + "\n");
      return nextLine();
    },
    stop() {
      child.stdin.end();
      return new Promise((resolve) => child.once("exit", resolve));
    },
  };
}

// Links a data folder the way the window does after a sync: the token (in the legacy plain form
// that is read as it stands), and control.json with the account, the catalogue and project p1.
async function linkDataFolder(home, base) {
  const get = async (path) => {
    const res = await fetch(base + path, { headers: { authorization: `Bearer ${TOKEN}` } });
    assert.equal(res.status, 200, path);
    return res.json();
  };
  const me = await get("/api/me");
  const catalog = await get("/api/catalog");
  const snap = await get("/api/projects/p1");
  writeFileSync(join(home, "credentials.json"), JSON.stringify({ token: TOKEN, base }), { mode: 0o600 });
  const control = {
    schemaVersion: 1,
    account: {
      linked: true, name: me.user.name, email: me.user.email, plan: me.plan,
      projectId: snap.project.id, projectName: snap.project.name, revision: snap.project.revision,
      lastSync: Date.now(), tokenPreview: TOKEN.slice(0, 12) + "…", base,
    },
    contract: snap.contract,
    integrations: snap.integrations,
    pipelines: snap.pipelines,
    schedules: snap.schedules,
    runs: snap.runs,
    approvals: snap.approvals,
    catalog,
    projects: me.projects,
    updated_at: Date.now(),
  };
  writeFileSync(join(home, "control.json"), JSON.stringify(control, null, 2));
}

const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
};

test("hosted-workspace tools and resources against the stand-in", async () => {
  const home = mkdtempSync(join(tmpdir(), "orvelant-control-"));
  const config = mkdtempSync(join(tmpdir(), "orvelant-control-key-"));
  const logPath = join(home, "..", `${home.split("/").pop()}-requests.jsonl`);
  const standin = await startStandin(logPath);
  let client;
  try {
    await linkDataFolder(home, standin.base);

    // The request log, read incrementally: what the stand-in received since the last look.
    let seen = readFileSync(logPath, "utf8").split("\n").filter(Boolean).length;
    const allRequests = () => readFileSync(logPath, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
    const newRequests = () => {
      const all = allRequests();
      const fresh = all.slice(seen);
      seen = all.length;
      return fresh;
    };
    const controlText = () => readFileSync(join(home, "control.json"), "utf8");
    const control = () => JSON.parse(controlText());

    const env = { ...process.env, ORVELANT_HOME: home, XDG_CONFIG_HOME: config, ORVELANT_OVIX_URL: "http://127.0.0.1:9" };
    delete env.ORVELANT_CLOUD;
    const transport = new StdioClientTransport({
      command: launcher || bin, args: launcher ? [bin, "--mcp"] : ["--mcp"], env, stderr: "inherit" });
    client = new Client({ name: "orvelant-control-interop", version: "1.0.0" });
    await client.connect(transport);

    const answers = [];
    const call = async (name, args = {}) => {
      const result = await client.callTool({ name, arguments: args });
      const body = text(result);
      answers.push(body);
      assert.equal(result.isError, false, `${name}: ${body}`);
      return { body, json: JSON.parse(body) };
    };

    // get_project_context: from the cache alone.
    const context = await call("get_project_context");
    assert.equal(context.json.project, "Shop");
    assert.equal(context.json.linked, true);
    assert.match(context.body, /"contractComplete": 0\.4000000059604645,/);
    assert.deepEqual(context.json.integrations, [{ key: "pay", name: "Payments", status: "connected" }]);
    assert.deepEqual(context.json.pipelines, [{ id: "pl-release", name: "Release", steps: 4 }]);
    assert.equal(context.json.pendingApprovals, 0);
    assert.deepEqual(newRequests(), []);

    // project_contract: pushed with the cached revision; the hosted answer becomes the cache.
    const pushed = await call("project_contract", { updates: { billing: "Monthly invoices", deployment: "Containers" } });
    assert.equal(pushed.json.warning, null);
    assert.equal(pushed.json.decided, 4);
    assert.match(pushed.body, /"completeness": 0\.800000011920929,/);
    let log = newRequests();
    assert.equal(log.length, 1);
    assert.equal(log[0].method, "PUT");
    assert.equal(log[0].target, "/api/projects/p1/contract");
    assert.equal(log[0].status, 200);
    assert.equal(log[0].body.revision, 4);
    assert.equal(log[0].body.contract.billing, "Monthly invoices");
    assert.equal(log[0].body.contract.updatedBy, "agent");
    let cached = control();
    assert.equal(cached.account.revision, 5);
    assert.equal(cached.contract.deployment, "Containers");
    assert.equal(cached.contract.updatedBy, "agent");

    // Someone else edits the contract on the website: the next push names a stale revision.
    assert.equal(await standin.command("bump"), "ok 6");
    const conflict = await call("project_contract", { updates: { accounts: "Email and password" } });
    assert.equal(conflict.json.warning,
      "Saved on this machine, but the hosted workspace refused it: revision conflict: the contract is at revision 6 (409)");
    assert.equal(conflict.json.decided, 5);
    log = newRequests();
    assert.equal(log.length, 1);
    assert.equal(log[0].body.revision, 5);
    assert.equal(log[0].status, 409);
    cached = control();
    assert.equal(cached.contract.accounts, "Email and password");  // kept on this machine
    assert.equal(cached.account.revision, 5);

    // record_decision: local only.
    const decision = await call("record_decision", { question: "Which currency?", answer: "EUR" });
    assert.deepEqual(decision.json, { decisions: 2, ok: true });
    assert.deepEqual(newRequests(), []);
    assert.equal(control().contract.decisions.at(-1).answer, "EUR");

    // request_integration: recorded, sent (without the note), answered with the project; the
    // decision recorded here goes up with it, in the whole contract.
    const integration = await call("request_integration", { key: "repo", note: "for release tags" });
    assert.equal(integration.json.status, "requested");
    assert.equal(integration.json.warning, null);
    assert.equal(integration.json.note, "for release tags");
    log = newRequests();
    assert.deepEqual(log.map((r) => [r.method, r.target, r.status]),
      [["POST", "/api/projects/p1/integrations", 200], ["PUT", "/api/projects/p1/contract", 200]]);
    assert.deepEqual(log[0].body, { key: "repo" });
    assert.equal(log[1].body.revision, 6);
    assert.equal(log[1].body.contract.decisions.at(-1).answer, "EUR");
    cached = control();
    assert.deepEqual(cached.integrations.map((i) => [i.key, i.status]), [["pay", "connected"], ["repo", "requested"]]);
    assert.ok(!controlText().includes("release tags"));
    assert.ok(!controlText().includes("unsent"));
    // The hosted answers replace the project in the cache: the contract as the website left it
    // (the refused change gives way), with the local decision now on the hosted side.
    assert.equal(cached.contract.billing, "Monthly invoices");
    assert.equal(cached.contract.accounts, "Not decided yet");
    assert.equal(cached.contract.decisions.length, 2);
    assert.equal(cached.account.revision, 7);

    const integrations = await call("list_integrations");
    assert.deepEqual(integrations.json.integrations.map((i) => [i.key, i.status, i.connected]),
      [["repo", "requested", false], ["pay", "connected", true], ["mail", "available", false]]);
    assert.deepEqual(newRequests(), []);

    const pipelines = await call("list_pipelines");
    assert.equal(pipelines.json.pipelines.length, 1);
    assert.deepEqual(pipelines.json.pipelines[0].steps.map((s) => s.kind), ["validate", "review", "approval", "deliver"]);
    assert.equal(pipelines.json.pipelines[0].lastRun.id, "run-0");
    assert.deepEqual(newRequests(), []);

    // run_pipeline: the hosted workspace runs it up to the approval gate; the cache is untouched.
    const before = controlText();
    const run = await call("run_pipeline", { pipelineId: "pl-release" });
    assert.equal(run.json.run.status, "waiting_approval");
    assert.equal(run.json.run.approval.status, "pending");
    assert.equal(run.json.run.steps.find((s) => s.kind === "approval").status, "waiting_approval");
    assert.equal(run.json.run.steps.find((s) => s.kind === "deliver").status, "pending");
    assert.match(run.json.guidance, /you cannot approve it yourself/);
    log = newRequests();
    assert.deepEqual(log.map((r) => [r.method, r.target, r.status]),
      [["POST", "/api/projects/p1/pipelines/pl-release/run", 200]]);
    assert.deepEqual(log[0].body, {});
    assert.equal(controlText(), before);

    const runsBefore = await call("list_pipeline_runs");
    assert.deepEqual(runsBefore.json.runs.map((r) => r.id), ["run-0"]);
    assert.deepEqual(newRequests(), []);

    // request_approval: recorded, sent, and the hosted list (now with the run's gate) is cached.
    const approval = await call("request_approval", { action: "Deploy to production", note: "after review" });
    assert.equal(approval.json.warning, null);
    assert.equal(approval.json.approval.status, "pending");
    assert.equal(approval.json.approval.target, "production");
    assert.equal(approval.json.approval.risk, "high");
    assert.equal(approval.json.approval.projectId, "p1");
    assert.match(approval.json.approval.id, /^approval-\d+$/);
    log = newRequests();
    assert.deepEqual(log.map((r) => [r.method, r.target, r.status]), [["POST", "/api/projects/p1/approvals", 200]]);
    assert.deepEqual(log[0].body, { action: "Deploy to production", note: "after review", risk: "high", target: "production" });
    cached = control();
    assert.deepEqual(cached.approvals.map((a) => [a.action, a.status]),
      [["Deploy to production", "pending"], ["Deliver Release", "pending"]]);
    assert.equal(cached.runs[0].id, run.json.run.id);

    const runsAfter = await call("list_pipeline_runs", { pipelineId: "pl-release", limit: 1 });
    assert.deepEqual(runsAfter.json.runs.map((r) => [r.id, r.status]), [[run.json.run.id, "waiting_approval"]]);
    assert.equal(runsAfter.json.runs[0].approval.runId, run.json.run.id);

    const approvals = await call("list_approvals");
    assert.equal(approvals.json.pending, 2);
    assert.ok(approvals.json.approvals.every((a) => !("projectId" in a) && !("runId" in a)));

    const schedules = await call("list_schedules");
    assert.deepEqual(schedules.json.schedules.map((s) => [s.id, s.pipelineId, s.enabled, s.lastRun]),
      [["sc1", "pl-release", true, null]]);
    assert.deepEqual(newRequests(), []);

    // The three resources read the same cache.
    const read = async (uri) => {
      const { contents } = await client.readResource({ uri });
      assert.equal(contents.length, 1);
      assert.equal(contents[0].mimeType, "application/json");
      return JSON.parse(contents[0].text);
    };
    const contract = await read("orvelant://contract");
    assert.equal(contract.billing, "Monthly invoices");
    assert.equal(contract.updatedBy, "owner");  // the website edit of the bump
    assert.deepEqual(Object.keys(contract), ["summary", "frontend", "database", "accounts", "billing", "deployment",
      "rules", "decisions", "openQuestions", "updatedAt", "updatedBy"]);
    const resourceIntegrations = await read("orvelant://integrations");
    assert.deepEqual(resourceIntegrations.integrations.map((i) => [i.key, i.status]),
      [["repo", "requested"], ["pay", "connected"], ["mail", "available"]]);
    const resourcePipelines = await read("orvelant://pipelines");
    assert.equal(resourcePipelines.runs[0].pipelineId, "pl-release");
    assert.equal(resourcePipelines.runs[0].approval.status, "pending");
    assert.equal(resourcePipelines.approvals.length, 2);
    assert.deepEqual(newRequests(), []);

    // Nothing ever decided an approval, and the token never reached an answer.
    const every = allRequests();
    for (const r of every) {
      assert.ok(!r.target.startsWith("/api/approvals/"), `${r.method} ${r.target}`);
      assert.ok(!r.target.startsWith("/api/runs/"), `${r.method} ${r.target}`);
      assert.doesNotMatch(r.target, /approve|reject|decide/);
    }
    for (const a of answers) assert.ok(!a.includes(TOKEN));
  } finally {
    await client?.close();
    await standin.stop();
    rmSync(home, { recursive: true, force: true });
    rmSync(config, { recursive: true, force: true });
    rmSync(logPath, { force: true });
  }
});

// A data folder whose credentials.json this machine cannot read: the token sealed under another
// key (the folder came from another user or machine), then a FIFO in its place. The tools that
// would reach the hosted workspace say why and what to do; nothing reaches the stand-in, and the
// file stays as it is. A call whose read restored workspace.json carries the notice as a second
// text item, after the answer, which still parses.
test("a link this machine cannot read sends nothing and says so",
  { skip: launcher && "the key folder and the FIFO are this system's" }, async () => {
  const home = mkdtempSync(join(tmpdir(), "orvelant-unreadable-"));
  const mine = mkdtempSync(join(tmpdir(), "orvelant-key-mine-"));
  const other = mkdtempSync(join(tmpdir(), "orvelant-key-other-"));
  const logPath = join(home, "..", `${home.split("/").pop()}-requests.jsonl`);
  const standin = await startStandin(logPath);
  let client;
  const connect = async (config) => {
    await client?.close();
    const env = { ...process.env, ORVELANT_HOME: home, XDG_CONFIG_HOME: config, ORVELANT_OVIX_URL: "http://127.0.0.1:9" };
    delete env.ORVELANT_CLOUD;
    client = new Client({ name: "orvelant-unreadable-interop", version: "1.0.0" });
    await client.connect(new StdioClientTransport({ command: bin, args: ["--mcp"], env, stderr: "inherit" }));
  };
  const requests = () => readFileSync(logPath, "utf8").split("\n").filter(Boolean).length;
  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    return { isError: result.isError === true, body: text(result) };
  };
  try {
    await linkDataFolder(home, standin.base);
    // The first use seals the plain token under this user's key, and works.
    await connect(mine);
    assert.equal(JSON.parse((await call("request_integration", { key: "repo" })).body).warning, null);
    const sealed = readFileSync(join(home, "credentials.json"), "utf8");
    assert.match(sealed, /"token": "orv-sealed-v1:/);
    const sent = requests();

    // The cause, whose start is given, then what to do.
    const unreadable = async (cause) => {
      const again = ": nothing is sent to the hosted workspace until you link the workspace again on this machine";
      const contract = JSON.parse((await call("project_contract", { updates: { billing: "Invoices" } })).body);
      const stayed = "The change stayed on this machine: ";
      assert.ok(contract.warning.startsWith(stayed + cause), contract.warning);
      assert.ok(contract.warning.endsWith(again), contract.warning);
      const said = contract.warning.slice(stayed.length);
      const integration = JSON.parse((await call("request_integration", { key: "mail" })).body);
      assert.equal(integration.warning, `Recorded here only: ${said}`);
      const approval = JSON.parse((await call("request_approval", { action: "Deploy" })).body);
      assert.equal(approval.warning, `Recorded here only: ${said}`);
      const run = await call("run_pipeline", { pipelineId: "pl-release" });
      assert.equal(run.isError, true);
      assert.equal(run.body, `The run was not started: ${said}`);
      assert.equal(requests(), sent, "nothing reached the hosted workspace");
      return said;
    };

    // Another key: another user, another machine, or another XDG_CONFIG_HOME.
    await connect(other);
    const foreign = await unreadable("credentials.json holds a workspace token this machine cannot unseal (");
    assert.ok(foreign.includes(`; its key is looked for under XDG_CONFIG_HOME=${other})`), foreign);
    assert.equal(readFileSync(join(home, "credentials.json"), "utf8"), sealed);
    console.log(`sealed under another key: ${foreign}`);

    // A FIFO in its place: never waited on.
    unlinkSync(join(home, "credentials.json"));
    execFileSync("mkfifo", [join(home, "credentials.json")]);
    const fifo = await unreadable("credentials.json is not a regular file");
    console.log(`a FIFO: ${fifo}`);

    // A notice stands apart from the answer.
    writeFileSync(join(home, "workspace.json"), "{\"notes\": [");
    const result = await client.callTool({ name: "get_project_context", arguments: {} });
    assert.equal(result.content.length, 2);
    assert.equal(JSON.parse(result.content[0].text).project, "Shop");
    assert.equal(result.content[1].type, "text");
    assert.match(result.content[1].text, /^workspace\.json did not parse \(/);
  } finally {
    await client?.close();
    await standin.stop();
    for (const d of [home, mine, other]) rmSync(d, { recursive: true, force: true });
    rmSync(logPath, { force: true });
  }
});
