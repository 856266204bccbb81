// Mines context words from labelled polyphone sentences: the two-character
// sequences around a marked polyphone (the character before it and it, or it
// and the character after it) whose label is the same every time.
//
//   node data/mine-context-words.mjs --sentences FILE --labels FILE
//        --chars FILE --words FILE [--words FILE ...] [--half 0|1]
//        [--min-count N] > WORDS
//
// --sentences and --labels are the data set's files (one sentence with one
// character between two U+2581 marks, one label such as "chang2" per line);
// with --half H only the lines whose number (from 0) is H modulo 2 are read,
// so that the other half can measure the result. --chars and --words are
// the source lists the dictionary is built from (data/build-dictionary.sh
// --keep-work DIR leaves them in DIR/src): a sequence that already is a word
// is left alone, and the neighbour gets its character's default reading.
//
// A sequence is kept when it was seen at least N times (default 2), always
// with the same label, that label is not the polyphone's default, and the two
// characters are not both function characters (的了, 是在, ...), which follow
// the grammar rather than the sense. Output: "word TAB syllables" lines in
// code order, a source list for tolvi-dict build.

import { readFileSync } from 'node:fs';
import { fromLabel } from './pinyin-text.mjs';
import { values } from './arguments.mjs';

const FUNCTION_CHARS = new Set([...'的了着过得地是在和与也就都而及或把被对为以于之其这那有个不一' +
  '我你他她它们会要能可很还又才从到向给让吗呢吧啊呀么所等此该将已并但却则如若因由']);

const isHan = (c) => /\p{Script=Han}/u.test(c);

function main() {
  const sentences = readFileSync(values('--sentences')[0], 'utf8').split('\n');
  const labels = readFileSync(values('--labels')[0], 'utf8').split('\n');
  const half = values('--half').length ? Number(values('--half')[0]) : null;
  const minCount = Number(values('--min-count')[0] ?? 2);

  const defaults = new Map();
  for (const line of readFileSync(values('--chars')[0], 'utf8').split('\n')) {
    const [c, readings] = line.split('\t');
    if (readings) defaults.set(c, readings.split(',')[0]);
  }
  const known = new Set();
  for (const file of values('--words')) {
    for (const line of readFileSync(file, 'utf8').split('\n')) known.add(line.split('\t')[0]);
  }

  // sequence -> { poly: index of the polyphone in it, labels: Map }
  const seen = new Map();
  for (let n = 0; n < labels.length; n++) {
    const label = labels[n].trim();
    if (!label || (half !== null && n % 2 !== half)) continue;
    const chars = [...sentences[n]];
    const open = chars.indexOf('\u2581');
    if (open < 0 || chars[open + 2] !== '\u2581') {
      throw new Error(`${values('--sentences')[0]}:${n + 1}: needs one character between two marks`);
    }
    const text = chars.filter((c) => c !== '\u2581');
    const at = open;
    for (const [start, poly] of [[at - 1, 1], [at, 0]]) {
      const pair = text.slice(start, start + 2);
      if (start < 0 || pair.length !== 2 || !pair.every(isHan)) continue;
      const word = pair.join('');
      if (known.has(word) || pair.every((c) => FUNCTION_CHARS.has(c))) continue;
      if (!seen.has(word)) seen.set(word, { poly, labels: new Map() });
      const entry = seen.get(word);
      if (entry.poly !== poly) continue;  // a pair of the same polyphone twice
      entry.labels.set(label, (entry.labels.get(label) || 0) + 1);
    }
  }

  const lines = [];
  for (const [word, { poly, labels: counts }] of seen) {
    if (counts.size !== 1) continue;
    const [[label, count]] = [...counts];
    const pair = [...word];
    const reading = fromLabel(label);
    const other = defaults.get(pair[1 - poly]);
    if (count < minCount || !reading || !other || reading === defaults.get(pair[poly])) continue;
    const syllables = poly === 0 ? [reading, other] : [other, reading];
    lines.push(`${word}\t${syllables.join(' ')}`);
  }
  lines.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  process.stdout.write(lines.join('\n') + (lines.length ? '\n' : ''));
}

main();
