// Writes the default-reading evidence table: for each polyphonic character,
// how often each of its readings occurs according to independent counts,
// and the reading chosen as its default (the one Char.lib gives it).
//
//   node data/choose-default-readings.mjs --go-pinyin FILE --unihan FILE
//        --words-json FILE [--label-counts FILE] [--order train,words,pinlu]
//        [--overrides FILE] > TABLE
//
// Evidence, strongest first (--order changes the order of the first three):
//   train  reading counts of the training split of a polyphone data set
//          (--label-counts: "char TAB sentences TAB reading:count ..." with
//          readings in its label form, "lu:4"); its development split stays
//          a clean measure of the result
//   words  the corpus frequencies of the word list, summed per reading over
//          all words of two or more characters that hold the character
//   pinlu  Unihan kHanyuPinlu: reading frequencies from a frequency dictionary
//   order  the character source's own order (its first reading)
// Without training counts, words before pinlu measured better
// (docs/accuracy.md). A character's default is the most frequent reading of
// the strongest source that has enough observations (MINIMUM below); ties go
// to the next source.
//
// --overrides lists "char TAB reading TAB reason" lines that replace the
// choice (basis "override"): a sentence particle whose reading the data set
// samples less often than running text uses it (吧 ba, not bā of 酒吧).
//
// Output (UTF-8, tab-separated, one row per character, in code order):
//   char  chosen  basis  readings  train  pinlu  words
// where readings lists the character source's readings in its order, and
// each evidence column is "reading:count ..." or "-".

import { readFileSync } from 'node:fs';
import { fromLabel, citationSyllables, readGoPinyin } from './pinyin-text.mjs';
import { argument } from './arguments.mjs';

function addCount(table, char, reading, count) {
  if (!table.has(char)) table.set(char, new Map());
  const counts = table.get(char);
  counts.set(reading, (counts.get(reading) || 0) + count);
}

function readPinlu(text) {
  const table = new Map();
  for (const line of text.split('\n')) {
    const fields = line.split('\t');
    if (fields[1] !== 'kHanyuPinlu' || !fields[0].startsWith('U+')) continue;
    const char = String.fromCodePoint(parseInt(fields[0].slice(2), 16));
    for (const item of fields[2].split(' ')) {
      const match = /^(.+)\((\d+)\)$/.exec(item);
      if (match) addCount(table, char, match[1], Number(match[2]));
    }
  }
  return table;
}

function readWordEvidence(json) {
  const table = new Map();
  for (const [word, [pinyin, frequency]] of Object.entries(json)) {
    const chars = [...word];
    if (chars.length < 2) continue;
    const syllables = citationSyllables(chars, pinyin.split(' '));
    if (syllables.length !== chars.length) continue;
    // Frequencies are shares of a corpus; 1e10 makes them whole numbers.
    const count = Math.round(frequency * 1e10);
    chars.forEach((c, i) => addCount(table, c, syllables[i], count));
  }
  return table;
}

// Observations a source needs before it decides: a handful of training
// labels can come from one odd group of sentences, so fewer than five leave
// the choice to the word list.
const MINIMUM = { train: 5, words: 1, pinlu: 1 };

function readLabelCounts(text, file) {
  const table = new Map();
  text.split('\n').forEach((line, n) => {
    if (!line || line.startsWith('#')) return;
    const [char, , counts] = line.split('\t');
    for (const item of (counts || '').split(' ')) {
      const match = /^(.+):(\d+)$/.exec(item);
      const reading = match && fromLabel(match[1]);
      if (!reading || [...char].length !== 1) {
        throw new Error(`${file}:${n + 1}: cannot read "${item}" of "${line}"`);
      }
      addCount(table, char, reading, Number(match[2]));
    }
  });
  return table;
}

function best(counts, minimum, tieBreak) {
  if (!counts) return null;
  let total = 0;
  for (const count of counts.values()) total += count;
  if (total < minimum) return null;
  const top = Math.max(...counts.values());
  const leaders = [...counts.keys()].filter((r) => counts.get(r) === top);
  if (leaders.length === 1) return leaders[0];
  return tieBreak(leaders);
}

function show(counts) {
  if (!counts || counts.size === 0) return '-';
  return [...counts.entries()].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1))
    .map(([r, c]) => `${r}:${c}`).join(' ');
}

function readOverrides(file, characters) {
  const overrides = new Map();
  readFileSync(file, 'utf8').split('\n').forEach((line, n) => {
    if (!line || line.startsWith('#')) return;
    const [c, reading, reason] = line.split('\t');
    if (!reason || !(characters.get(c) || []).includes(reading)) {
      throw new Error(`${file}:${n + 1}: needs "char TAB reading TAB reason" with one of ` +
        `the character's readings (${(characters.get(c) || []).join(',') || 'none'})`);
    }
    overrides.set(c, reading);
  });
  return overrides;
}

function main() {
  const characters = readGoPinyin(readFileSync(argument('--go-pinyin'), 'utf8'));
  const pinlu = readPinlu(readFileSync(argument('--unihan'), 'utf8'));
  const words = readWordEvidence(JSON.parse(readFileSync(argument('--words-json'), 'utf8')));
  const countsFile = argument('--label-counts');
  const labels = countsFile ? readLabelCounts(readFileSync(countsFile, 'utf8'), countsFile)
    : new Map();

  const overrides = argument('--overrides')
    ? readOverrides(argument('--overrides'), characters) : new Map();
  const evidence = { train: labels, pinlu, words };
  const order = (argument('--order') || 'train,words,pinlu').split(',');
  const rows = [];
  const chars = [...characters.keys()].filter((c) => c.codePointAt(0) <= 0xffff)
    .sort((a, b) => a.codePointAt(0) - b.codePointAt(0));
  for (const c of chars) {
    const readings = characters.get(c);
    if (readings.length < 2 && !labels.has(c)) continue;
    const sources = order.map((name) => [name, evidence[name].get(c), MINIMUM[name]]);
    const chooseFrom = (k, leaders) => {
      for (let j = k; j < sources.length; j++) {
        const counts = sources[j][1];
        if (!counts) continue;
        const top = Math.max(...leaders.map((r) => counts.get(r) || 0));
        const narrowed = leaders.filter((r) => (counts.get(r) || 0) === top);
        if (narrowed.length === 1) return narrowed[0];
        leaders = narrowed;
      }
      return readings.find((r) => leaders.includes(r)) || leaders.sort()[0];
    };
    let chosen = null;
    let basis = 'order';
    for (let k = 0; k < sources.length && !chosen; k++) {
      chosen = best(sources[k][1], sources[k][2], (leaders) => chooseFrom(k + 1, leaders));
      if (chosen) basis = sources[k][0];
    }
    if (overrides.has(c)) [chosen, basis] = [overrides.get(c), 'override'];
    if (!chosen) continue;  // no evidence: the source's first reading stays
    rows.push([c, chosen, basis, readings.join(','), show(labels.get(c)), show(pinlu.get(c)),
      show(words.get(c))].join('\t'));
  }
  process.stdout.write(
    '# char\tchosen\tbasis\treadings\ttrain\tpinlu\twords\n' + rows.join('\n') + '\n');
}

main();
