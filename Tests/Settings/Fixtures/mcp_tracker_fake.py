#!/usr/bin/env python3
"""A small issue tracker that speaks MCP over stdio, for the server editor's tests: it lists
three tools and answers the handshake with its name. The first argument, when given, is
the number of tools to list (1 to 3), or "endless": pages of 100 new tools, each naming a
next page."""
import json
import sys

endless = len(sys.argv) > 1 and sys.argv[1] == "endless"
count = 3 if endless or len(sys.argv) < 2 else int(sys.argv[1])
pages = 0
tools = [
    {"name": "list_projects", "description": "Lists the projects",
     "inputSchema": {"type": "object", "properties": {}}},
    {"name": "create_issue", "description": "Opens an issue in a project",
     "inputSchema": {"type": "object", "required": ["title", "project"], "properties": {
         "title": {"type": "string", "description": "Short summary"},
         "body": {"type": "string"},
         "project": {"type": "string", "enum": ["WEB", "APP"]},
         "labels": {"type": "array", "items": {"type": "string"}}}}},
    {"name": "upload_attachment", "description": "Adds a file to an issue",
     "inputSchema": {"type": "object", "required": ["issue_id", "content"], "properties": {
         "issue_id": {"type": "string"},
         "content": {"type": "string"},
         "filename": {"type": "string"}}}},
][:count]

for line in sys.stdin:
    message = json.loads(line)
    if "id" not in message:
        continue
    method = message.get("method")
    if method == "initialize":
        result = {"protocolVersion": "2025-06-18", "capabilities": {"tools": {}},
                  "serverInfo": {"name": "tracker-fake", "version": "1"}}
    elif method == "tools/list" and endless:
        result = {"tools": [{"name": "tool_%d" % (pages * 100 + n)} for n in range(100)], "nextCursor": str(pages)}
        pages += 1
    elif method == "tools/list":
        result = {"tools": tools}
    else:
        sys.stdout.write(json.dumps({"jsonrpc": "2.0", "id": message["id"],
                                     "error": {"code": -32601, "message": "no such method"}}) + "\n")
        sys.stdout.flush()
        continue
    sys.stdout.write(json.dumps({"jsonrpc": "2.0", "id": message["id"], "result": result}) + "\n")
    sys.stdout.flush()
