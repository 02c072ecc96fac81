// A real agent-side MCP client starts `orvelant-native --mcp` over stdio and uses the local tools.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const bin = process.env.ORVELANT_BIN;
// A launcher (Wine, for the Windows program) runs the program when one is named.
const launcher = process.env.ORVELANT_LAUNCHER;
assert.ok(bin, "ORVELANT_BIN names the program under test");

async function connect(home) {
  const transport = new StdioClientTransport({
    command: launcher || bin,
    args: launcher ? [bin, "--mcp"] : ["--mcp"],
    env: { ...process.env, ORVELANT_HOME: home, ORVELANT_OVIX_URL: "http://127.0.0.1:9" },
    stderr: "inherit",
  });
  const client = new Client({ name: "orvelant-interop", version: "1.0.0" });
  await client.connect(transport);
  return client;
}

// The tools the program embeds: its definitions file.
const definitions = JSON.parse(readFileSync(new URL("../../data/tools.json", import.meta.url), "utf8"));

const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
};

test("local tools and resources through the SDK client", async () => {
  const home = mkdtempSync(join(tmpdir(), "orvelant-interop-"));
  const client = await connect(home);
  try {
    assert.equal(client.getServerVersion().name, "orvelant");
    assert.match(client.getInstructions(), /^ORVELANT — a local skill hub/);

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), definitions.map((t) => t.name));
    assert.equal(tools[0].name, "get_project_context");
    assert.equal(tools.at(-1).name, "list_schedules");

    const { resources } = await client.listResources();
    assert.deepEqual(resources.map((r) => r.uri), [
      "orvelant://manifest", "orvelant://presets", "orvelant://guide", "orvelant://brain",
      "orvelant://contract", "orvelant://integrations", "orvelant://pipelines",
    ]);
    const guide = await client.readResource({ uri: "orvelant://guide" });
    assert.equal(guide.contents[0].text, client.getInstructions());

    const manifest = text(await client.callTool({ name: "workspace_manifest", arguments: {} }));
    assert.match(manifest, /Mission Complete/);

    const search = JSON.parse(text(await client.callTool({ name: "search_skills", arguments: { query: "cache invalidation", limit: 5 } })));
    assert.ok(search.total > 0);
    assert.equal(search.returned, search.items.length);
    assert.ok(search.items.length <= 5);

    const plan = JSON.parse(text(await client.callTool({
      name: "route_task", arguments: { task: "review this diff for a credential leak, then run the tests", install: false },
    })));
    assert.equal(plan.fallback, true);
    assert.equal(plan.ovix.status, "unavailable");
    assert.deepEqual(plan.installed, []);
    assert.ok(Array.isArray(plan.skills));

    const install = await client.callTool({ name: "install_skill", arguments: { skillId: "chain-of-draft" } });
    assert.equal(install.isError, false);
    assert.equal(text(install), "chain-of-draft installed. It is active in this workspace and may be run.");

    const run = await client.callTool({ name: "run_skill", arguments: { skillId: "chain-of-draft", prompt: "plan the launch" } });
    assert.equal(run.isError, false);
    assert.match(text(run), /^# Chain-of-Draft — /);
    assert.match(text(run), /Task: plan the launch/);

    const written = JSON.parse(text(await client.callTool({
      name: "brain_write", arguments: { title: "Interop", body: "Links to [[Doctrine]] and [[Somewhere new]].", tags: ["test"] },
    })));
    assert.equal(written.ok, true);
    assert.equal(written.links, 2);

    const note = JSON.parse(text(await client.callTool({ name: "brain_read", arguments: { id: written.id } })));
    assert.equal(note.title, "Interop");
    assert.deepEqual(note.links, ["Doctrine", "Somewhere new"]);

    const graph = JSON.parse(text(await client.callTool({ name: "brain_graph", arguments: {} })));
    assert.ok(graph.nodes.some((n) => n.title === "Somewhere new" && n.stub));
    assert.ok(graph.edges.some((e) => e.source === written.id));

    const missing = await client.callTool({ name: "get_skill", arguments: { skillId: "no-such-cell" } });
    assert.equal(missing.isError, true);
    assert.equal(text(missing), "No cell with id no-such-cell");

    const saved = JSON.parse(readFileSync(join(home, "workspace.json"), "utf8"));
    assert.ok(saved.installed.some((i) => i.skillId === "chain-of-draft"));
    assert.ok(saved.notes.some((n) => n.title === "Interop"));
    assert.ok(saved.mcpCalls >= 9);
  } finally {
    await client.close();
    rmSync(home, { recursive: true, force: true });
  }
});
