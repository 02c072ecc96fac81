// An agent client registered from one of the Connect screen's JSON snippets: it starts the server
// the snippet names with the snippet's own variables and no environment of its own (the SDK then
// passes its fixed list: HOME, PATH and a few more), as Codex and SDK-built clients do. It writes
// a note and pushes a contract change, and prints what the server answered as one JSON line.
//
//   node snippet_agent.mjs SNIPPET.json [LAUNCHER ARGS...]
// A launcher (Wine, for the Windows program) runs the snippet's command when one is named.
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [file, ...launcher] = process.argv.slice(2);
const server = JSON.parse(readFileSync(file, "utf8")).mcpServers.orvelant;
const transport = new StdioClientTransport({
  command: launcher.length ? launcher[0] : server.command,
  args: launcher.length ? [...launcher.slice(1), server.command, ...server.args] : server.args,
  env: server.env,
  stderr: "inherit",
});
const client = new Client({ name: "orvelant-snippet-agent", version: "1.0.0" });
await client.connect(transport);
const text = (result) => ({ text: result.content[0].text, isError: result.isError === true });
process.stderr.write("agent: connected\n");
const note = await client.callTool({
  name: "brain_write", arguments: { title: "Note from the agent", body: "written by the registered server" } });
process.stderr.write("agent: note written\n");
const contract = await client.callTool({ name: "project_contract", arguments: { updates: { billing: "Monthly invoices" } } });
process.stdout.write(JSON.stringify({ note: text(note), contract: text(contract) }) + "\n");
await client.close();
