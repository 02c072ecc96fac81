// Large answers through the agent-side SDK client: for each brain size, the byte length of the
// `brain_graph` and `orvelant://brain` answer lines as the server writes them, and whether the SDK
// client takes each answer and keeps the connection (a `ping` after it is answered).
//
//   node tests/interop/big_answers.mjs BINARY [NOTES ...]      (default 20000 50000)
//
// The workspaces are those of bench/big_brain.py (notes of about 1.3 KB with three links each).
// Run by hand; not part of the test suite.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const here = dirname(fileURLToPath(import.meta.url));
const [bin, ...sizes] = process.argv.slice(2);
if (!bin) {
  console.error("usage: node tests/interop/big_answers.mjs BINARY [NOTES ...]");
  process.exit(2);
}
const env = (home) => ({ ...process.env, ORVELANT_HOME: home, ORVELANT_OVIX_URL: "http://127.0.0.1:9" });
const requests = {
  brain_graph: { method: "tools/call", params: { name: "brain_graph", arguments: {} } },
  "orvelant://brain": { method: "resources/read", params: { uri: "orvelant://brain" } },
};

// The answer lines as the server writes them, read straight from its output.
function lineSizes(home) {
  return new Promise((done, failed) => {
    const server = spawn(resolve(bin), ["--mcp"], { env: env(home), stdio: ["pipe", "pipe", "ignore"] });
    const names = Object.keys(requests);
    const sizes = {};
    let pending = Buffer.alloc(0);
    let answered = -1; // the initialize answer first
    server.stdout.on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      let nl;
      while ((nl = pending.indexOf(10)) !== -1) {
        if (answered >= 0) sizes[names[answered]] = nl + 1;
        pending = pending.subarray(nl + 1);
        if (++answered === names.length) server.stdin.end();
      }
    });
    server.on("error", failed);
    server.on("close", () => done(sizes));
    const send = (id, message) => server.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, ...message }) + "\n");
    send(0, { method: "initialize", params: { protocolVersion: "2024-11-05", capabilities: {}, clientInfo: { name: "sizes", version: "1" } } });
    names.forEach((name, k) => send(k + 1, requests[name]));
  });
}

// One SDK connection per answer, so that one dropped connection says nothing about the other.
async function throughTheClient(home, name) {
  const transport = new StdioClientTransport({ command: resolve(bin), args: ["--mcp"], env: env(home), stderr: "ignore" });
  const client = new Client({ name: "big-answers", version: "1.0.0" });
  const errors = [];
  let closed = false;
  await client.connect(transport);
  client.onerror = (e) => errors.push(String(e?.message ?? e).slice(0, 120));
  client.onclose = () => { closed = true; };
  let took = "no";
  try {
    const r = requests[name];
    const answer = r.method === "tools/call"
      ? await client.callTool(r.params, undefined, { timeout: 60_000 })
      : await client.readResource(r.params, { timeout: 60_000 });
    const text = answer.content?.[0]?.text ?? answer.contents?.[0]?.text;
    JSON.parse(text);
    took = `yes (text ${text.length} characters)`;
  } catch (e) {
    took = `no: ${String(e?.message ?? e).slice(0, 120)}`;
  }
  let kept = "no";
  try {
    await client.ping({ timeout: 10_000 });
    kept = closed ? "no (closed)" : "yes";
  } catch (e) {
    kept = `no: ${String(e?.message ?? e).slice(0, 80)}`;
  }
  await client.close().catch(() => {});
  return { took, kept, errors };
}

for (const notes of (sizes.length ? sizes : ["20000", "50000"]).map(Number)) {
  const home = mkdtempSync(join(tmpdir(), "orvelant-big-answers-"));
  try {
    const bytes = execFileSync("python3", [join(here, "../../bench/big_brain.py"), "--write", home, String(notes)]).toString().trim();
    const lines = await lineSizes(home);
    console.log(`${notes} notes, workspace.json ${(Number(bytes) / 1e6).toFixed(1)} MB`);
    for (const name of Object.keys(requests)) {
      const { took, kept, errors } = await throughTheClient(home, name);
      const line = lines[name];
      console.log(`  ${name}: line ${line} bytes (${(line / 1048576).toFixed(2)} MiB); the client took it: ${took}; ` +
        `kept the connection: ${kept}${errors.length ? `; errors: ${errors.join(" | ")}` : ""}`);
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}
