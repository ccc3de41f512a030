#!/usr/bin/env python3
"""A small MCP server over stdio for the transport tests. Its behaviour is chosen by the
first argument: normal, noise, split, textid, exit, deaf, long, flood, bigflood, deep, wide,
biglist,
stalledlist (the first page of tools names a next page, which never comes)."""
import json
import sys
import time

mode = sys.argv[1] if len(sys.argv) > 1 else "normal"
out = sys.stdout

def write(text):
    out.write(text)
    out.flush()

if mode == "exit":
    sys.exit(3)
if mode == "deaf":
    time.sleep(30)
    sys.exit(0)

answered = set()
for line in sys.stdin:
    message = json.loads(line)
    if mode in ("flood", "bigflood"):
        # Answers each id once, the first time followed by 1200 small notifications (flood)
        # or 20 of 1 MiB (bigflood).
        if message.get("id") in answered:
            continue
        answered.add(message.get("id"))
        write(json.dumps({"jsonrpc": "2.0", "id": message.get("id"), "result": {}}) + "\n")
        if len(answered) == 1:
            count, padding = (1200, "") if mode == "flood" else (20, "x" * (1024 * 1024))
            for n in range(count):
                write(json.dumps({"jsonrpc": "2.0", "method": "notifications/n", "params": {"n": n, "pad": padding}}) + "\n")
        continue
    if mode == "deep":
        # A reply whose result nests 100,000 arrays: a 200 KB line.
        write('{"jsonrpc":"2.0","id":%d,"result":%s%s}\n' % (message.get("id", 0), "[" * 100000, "]" * 100000))
        continue
    if mode == "wide":
        # Before each reply, a notification of 20 million empty objects: 60 MB, under every
        # byte limit.
        write('{"jsonrpc":"2.0","method":"notifications/n","params":{"a":[{}%s]}}\n' % (",{}" * 20000000))
    if mode == "long":
        write("x" * (65 * 1024 * 1024))
        time.sleep(30)
    if "id" not in message:
        continue
    ident = message["id"]
    if message["method"] == "initialize":
        result = {"protocolVersion": "2025-06-18", "serverInfo": {"name": "fake-" + mode}}
    elif message["method"] == "tools/list" and mode == "biglist":
        # 5 MB of tools: 200 of them, each described in 25,000 characters.
        result = {"tools": [{"name": "tool_%d" % n, "description": "d" * 25000} for n in range(200)]}
    elif message["method"] == "tools/list" and mode == "stalledlist":
        if "cursor" in message.get("params", {}):
            continue
        result = {"tools": [{"name": "create_task"}], "nextCursor": "more"}
    elif message["method"] == "tools/list":
        result = {"tools": [{"name": "create_task", "inputSchema": {"type": "object", "properties": {"title": {"type": "string"}}, "required": ["title"]}}]}
    elif message["method"] == "tools/call":
        args = message["params"]["arguments"]
        result = {"content": [{"type": "text", "text": "made " + str(args.get("title"))}], "structuredContent": {"id": "T-1"}}
    else:
        result = {}
    reply = json.dumps({"jsonrpc": "2.0", "id": str(ident) if mode == "textid" else ident, "result": result})
    if mode == "noise":
        write("starting up, not json\n")
        write(json.dumps({"jsonrpc": "2.0", "method": "notifications/message", "params": {}}) + "\n")
        write(reply + "\r\n")
    elif mode == "split":
        half = len(reply) // 2
        write(reply[:half])
        time.sleep(0.05)
        write(reply[half:] + "\n" + json.dumps({"jsonrpc": "2.0", "method": "notifications/x"}) + "\n")
    else:
        write(reply + "\n")
