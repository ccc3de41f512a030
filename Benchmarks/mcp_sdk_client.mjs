// The MCP SDK's own client doing what mcp_bench times with ours: `count` sequential echo
// calls, then `bigCount` calls with a message of `size` bytes, of which the median is the
// figure. Prints one JSON line of figures.
// Usage: node mcp_sdk_client.mjs PEERS-FOLDER stdio|http SERVER-SCRIPT-OR-URL COUNT SIZE BIGCOUNT
const [peers, mode, target, countText, sizeText, bigCountText] = process.argv.slice(2);
const sdk = `${peers}/node_modules/@modelcontextprotocol/sdk/dist/esm/client`;
const { Client } = await import(`${sdk}/index.js`);
const transport = mode === 'stdio'
  ? new (await import(`${sdk}/stdio.js`)).StdioClientTransport({ command: process.execPath, args: [target, 'stdio'], stderr: 'ignore' })
  : new (await import(`${sdk}/streamableHttp.js`)).StreamableHTTPClientTransport(new URL(target));
const client = new Client({ name: 'bench', version: '1' });
await client.connect(transport);
for (let i = 0; i < 5; ++i) await client.callTool({ name: 'echo', arguments: { message: 'warm' } });
const count = Number(countText);
let start = process.hrtime.bigint();
for (let i = 0; i < count; ++i) await client.callTool({ name: 'echo', arguments: { message: `call ${i}` } });
const perCall = Number(process.hrtime.bigint() - start) / 1e6 / count;
const big = 'x'.repeat(Number(sizeText));
const bigCalls = [];
for (let i = 0; i < Number(bigCountText ?? 1); ++i) {
  start = process.hrtime.bigint();
  await client.callTool({ name: 'echo', arguments: { message: big } });
  bigCalls.push(Number(process.hrtime.bigint() - start) / 1e6);
}
bigCalls.sort((a, b) => a - b);
const bigCall = bigCalls[Math.floor(bigCalls.length / 2)];
console.log(JSON.stringify({ perCallMs: perCall, bigCallMs: bigCall }));
await client.close();
