// Generates golden tables of ECMAScript number behaviour for the tests.
// Run from the repository root:
//   node libs/compiler/scripts/gen_golden.js libs/compiler/tests/data
const fs = require('fs');
const path = require('path');
const dir = process.argv[2];

// Deterministic PRNG (xorshift32) so the tables are reproducible.
let seed = 0x9e3779b9;
function rnd() {
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed;
}
const buf = new DataView(new ArrayBuffer(8));
function bitsOf(x) { buf.setFloat64(0, x); return buf.getBigUint64(0).toString(16).padStart(16, '0'); }
function fromBits(hi, lo) { buf.setUint32(0, hi); buf.setUint32(4, lo); return buf.getFloat64(0); }

// 1. Number#toString: bits -> text
const toString = [];
const specials = [0, -0, NaN, Infinity, -Infinity, 1, -1.5, 0.1 + 0.2, 123.456, 1e21, 1e20, 0.000001, 1e-7,
  1.5e300, 5e-324, 4294967295, 4294967296, 2 ** 53, 2 ** 53 + 2, 1 / 3, 2 / 3, 9.5367431640625e-7, 1.7976931348623157e308,
  2.2250738585072014e-308, 123456789012345680000, 0.1, 100, 1e-6, 1.2e-6, 999999999999999900000, 1e100];
for (const x of specials) toString.push([bitsOf(x), String(x)]);
for (let i = 0; i < 3000; i++) {
  const x = fromBits(rnd(), rnd());
  if (Number.isNaN(x)) continue;
  toString.push([bitsOf(x), String(x)]);
}
for (let i = 0; i < 2000; i++) {
  const m = (rnd() % 1000000) / (10 ** (rnd() % 8));
  const x = m * 10 ** ((rnd() % 60) - 30);
  toString.push([bitsOf(x), String(x)]);
}
fs.writeFileSync(path.join(dir, 'js_number_to_string.tsv'), toString.map(r => r.join('\t')).join('\n') + '\n');

// 2. Number(text) for decimal texts: text -> bits
const parse = [];
const texts = ['0', '-0', '+0', '0e999999999999', '1e400', '-1e400', '1e-400', '4.9e-324', '2.4703282292062327e-324',
  '2.4703282292062328e-324', '9007199254740993', '9007199254740995', '0.1', '.1', '1e-1', '5.', '1.7976931348623157e308',
  '1.7976931348623158e308', '1.7976931348623159e308', '2.2250738585072011e-308', '00012.5000', '1E+2', '-.5e-3'];
for (const t of texts) parse.push([t, bitsOf(Number(t))]);
const digits = () => { let s = ''; const n = 1 + (rnd() % 25); for (let i = 0; i < n; i++) s += String(rnd() % 10); return s; };
for (let i = 0; i < 3000; i++) {
  let t = digits();
  if (rnd() % 2) t += '.' + digits();
  if (rnd() % 2) t += 'e' + (rnd() % 2 ? '-' : '') + String(rnd() % 330);
  parse.push([t, bitsOf(Number(t))]);
}
// Long mantissas and near-halfway values.
for (let i = 0; i < 200; i++) {
  const x = fromBits(rnd(), rnd());
  if (!Number.isFinite(x)) continue;
  let t = Math.abs(x).toExponential(20 + (rnd() % 40));
  parse.push([t, bitsOf(Number(t))]);
  let long = digits() + '.' + '0'.repeat(rnd() % 900) + digits() + 'e' + String((rnd() % 600) - 300);
  parse.push([long, bitsOf(Number(long))]);
}
// A tie broken by a digit beyond the 800th.
const tie = '9007199254740993.' + '0'.repeat(790) + '1';
parse.push([tie, bitsOf(Number(tie))]);
fs.writeFileSync(path.join(dir, 'parse_js_number.tsv'), parse.map(r => r.join('\t')).join('\n') + '\n');

// 3. decodeURIComponent: JSON-escaped input -> JSON-escaped output (or the
// input when it throws).
const uri = [];
const uriCases = ['%41', '%e9', '%C3%A9', '%E2%82%AC', '%F0%9F%98%80', '%C0%80', '%ED%A0%80', '%F4%90%80%80', '%',
  '%4', '%zz', 'a%20b', '%25', '%2F%3A', '%E2%82', 'x%C3%A9%C3', '%f0%9f%98%80%41', '%7F%80'];
for (const c of uriCases) {
  let out;
  try { out = decodeURIComponent(c); } catch (e) { out = c; }
  uri.push([JSON.stringify(c), JSON.stringify(out)]);
}
fs.writeFileSync(path.join(dir, 'decode_uri_component.tsv'), uri.map(r => r.join('\t')).join('\n') + '\n');

// 4. parseInt(text, 16)
const pi = [];
for (const c of ['41', '4G', 'ZZ', ' 1f', '-1', '+a', '0x1f', '0x', '', 'ffffffff', '\u00a0e9', '10FFFF', '110000']) {
  pi.push([JSON.stringify(c), String(parseInt(c, 16))]);
}
fs.writeFileSync(path.join(dir, 'parse_int_16.tsv'), pi.map(r => r.join('\t')).join('\n') + '\n');
