// Audits the dictionary's words against a second word source: the phrase
// list of the npm package pinyin (MIT), which is compared with, never built
// from.
//
//   node data/audit-words.mjs --go-pinyin FILE --phrases FILE
//        --words FILE [--words FILE ...] > REPORT
//
// --words are the source lists in build order (the first entry of a word is
// the one the dictionary keeps), as data/build-dictionary.sh --keep-work DIR
// leaves them in DIR/src; --phrases is the package's lib/cjs/pinyin.js, which
// holds the list as an object literal.
//
// Two kinds of finding, one "kind TAB word TAB ours TAB other" line each:
//   unknown  (every word) a syllable whose letters are none of its
//            character's readings: a plain data error such as a syllable
//            written twice or shifted by one character
//   letters  (words holding a polyphonic character that the phrase list also
//            has) a syllable with other letters than the phrase list's
//   tone     the same letters in another full tone
//   light    the same letters, one of the two light
// 一 and 不 are compared in citation tone on both sides. A summary with the
// count of each kind comes first.

import { readFileSync } from 'node:fs';
import { citationSyllables, readGoPinyin, splitTone } from './pinyin-text.mjs';
import { values } from './arguments.mjs';

// The phrase list: `"word": [["syl"], ["syl", "other"]],` lines between
// `const phrases_dict = {` and `};`; the first reading of each syllable.
function readPhrases(text, file) {
  const start = text.indexOf('const phrases_dict = {');
  if (start < 0) throw new Error(`${file}: no phrases_dict object in it`);
  const end = text.indexOf('\n};', start);
  const phrases = new Map();
  for (const match of text.slice(start, end).matchAll(/^\s*"([^"]+)": (\[\[.*\]\]),?$/gm)) {
    const syllables = JSON.parse(match[2]).map((options) => options[0].toLowerCase());
    phrases.set(match[1], citationSyllables([...match[1]], syllables));
  }
  return phrases;
}

function main() {
  const characters = readGoPinyin(readFileSync(values('--go-pinyin')[0], 'utf8'));
  const phrasesFile = values('--phrases')[0];
  const phrases = readPhrases(readFileSync(phrasesFile, 'utf8'), phrasesFile);
  const words = new Map();
  for (const file of values('--words')) {
    for (const line of readFileSync(file, 'utf8').split('\n')) {
      const [word, pinyin] = line.split('\t');
      if (word && pinyin && !words.has(word)) words.set(word, pinyin.split(' '));
    }
  }

  const found = [];
  const counts = { unknown: 0, letters: 0, tone: 0, light: 0, agree: 0, compared: 0 };
  for (const [word, ours] of words) {
    const chars = [...word];
    const letters = (c) => new Set((characters.get(c) || []).map((r) => splitTone(r)[0]));
    const unknown = ours.some((s, i) => letters(chars[i]).size > 0 && !letters(chars[i]).has(splitTone(s)[0]));
    if (unknown) {
      found.push(['unknown', word, ours.join(' '), (phrases.get(word) || ['-']).join(' ')]);
      counts.unknown++;
    }
    const other = phrases.get(word);
    if (!other || other.length !== ours.length) continue;
    if (!chars.some((c) => (characters.get(c) || []).length > 1)) continue;
    counts.compared++;
    let kind = 'agree';
    ours.forEach((s, i) => {
      if (s === other[i]) return;
      const [a, toneA] = splitTone(s);
      const [b, toneB] = splitTone(other[i]);
      const k = a !== b ? 'letters' : toneA === 5 || toneB === 5 ? 'light' : 'tone';
      const rank = ['agree', 'light', 'tone', 'letters'];
      if (rank.indexOf(k) > rank.indexOf(kind)) kind = k;
    });
    counts[kind]++;
    if (kind !== 'agree') found.push([kind, word, ours.join(' '), other.join(' ')]);
  }
  const order = ['unknown', 'letters', 'tone', 'light'];
  found.sort((x, y) => order.indexOf(x[0]) - order.indexOf(y[0]));
  process.stdout.write(
    `# words: ${words.size}; with a polyphonic character and in the phrase list: ` +
    `${counts.compared}, agreeing: ${counts.agree}; letters: ${counts.letters}, ` +
    `tone: ${counts.tone}, light: ${counts.light}; unknown syllables: ${counts.unknown}\n` +
    found.map((row) => row.join('\t')).join('\n') + '\n');
}

main();
