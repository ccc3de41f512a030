// Writes Tests/Whisper/fixtures/gpt2-tokens.txt: the GPT-2 token ids that a real reference
// tokenizer (the npm package js-tiktoken, version 1.0.21, with its "gpt2" ranks) gives for a
// table of tricky strings, and the part of the GPT-2 vocabulary that encoding them can touch:
// every token whose bytes occur inside one of the strings' pre-tokenised pieces, and the 256
// single bytes. Byte-pair merging only ever looks up byte runs inside a piece, so that subset,
// with its ranks, encodes the table exactly as the whole vocabulary does.
//
// Run once by hand (the test needs no network):
//   mkdir -p /tmp/tiktoken && (cd /tmp/tiktoken && npm install js-tiktoken@1.0.21)
//   NODE_PATH=/tmp/tiktoken/node_modules node scripts/whisper_tokenizer_fixture.cjs
const fs = require("fs");
const path = require("path");
const { Tiktoken } = require("js-tiktoken/lite");
const gpt2 = require("js-tiktoken/ranks/gpt2");

const strings = [
  "Hello world",
  " Hello world",
  "Hello  world",
  "   leading and trailing   ",
  "tabs\tand\nnewlines\n\nhere",
  "It's a dog's life, isn't it? We'll see; they'd've.",
  "UPPER'S Case'LL don't'''s ' s",
  "Numbers 1234567890 and 3.14159, 1,000,000",
  "café naïve résumé Ångström",
  "cafe\u0301 with a combining accent",
  "emoji 😀👍🏽 family 👨‍👩‍👧‍👦",
  "日本語のテキスト 中文字符 한국어",
  "<|endoftext|> is ordinary text here <|en|><|0.00|>",
  "mixed123abc456 x²³ ½ Ⅻ",
  "punctuation!!! ...??? (brackets) [square] {curly} --- ___",
  "   ",
  "\n",
  "ÀÉÎÕÜ àéîõü ßøæ",
  "Привет, мир! Γειά σου Κόσμε",
  "a\u00a0non-breaking space",
  "",
  "supercalifragilisticexpialidocious antidisestablishmentarianism",
  "https://example.com/path?query=1&x=y#frag",
  "١٢٣ arabic-indic digits and ๑๒๓ thai",
];

const encoder = new Tiktoken(gpt2);
const pattern = new RegExp(gpt2.pat_str, "ug");
const utf8 = new TextEncoder();
const hex = (bytes) => Buffer.from(bytes).toString("hex");

const vocabulary = new Map();
for (let byte = 0; byte < 256; ++byte) vocabulary.set(encoder.rankMap.get(String(byte)), [byte]);
const lines = [];
for (const text of strings) {
  for (const match of text.matchAll(pattern)) {
    const piece = Array.from(utf8.encode(match[0]));
    for (let start = 0; start < piece.length; ++start) {
      for (let end = start + 1; end <= piece.length; ++end) {
        const rank = encoder.rankMap.get(piece.slice(start, end).join(","));
        if (rank !== undefined) vocabulary.set(rank, piece.slice(start, end));
      }
    }
  }
  const ids = encoder.encode(text, [], []);
  lines.push(`case ${hex(utf8.encode(text)) || "-"} ${ids.join(" ")}`.trimEnd());
}

const header = fs.readFileSync(__filename, "utf8").split("\n").filter((l) => l.startsWith("//")).map((l) => "#" + l.slice(2));
const ranks = [...vocabulary.keys()].sort((a, b) => a - b).map((rank) => `vocab ${rank} ${hex(vocabulary.get(rank))}`);
const target = path.join(__dirname, "..", "Tests", "Whisper", "fixtures", "gpt2-tokens.txt");
fs.writeFileSync(target, [...header, ...ranks, ...lines].join("\n") + "\n");
console.log(`${target}: ${ranks.length} vocabulary entries, ${lines.length} strings`);
