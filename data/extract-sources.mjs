// Turns the unpacked source packages into tolvi-dict source lists.
//
//   node data/extract-sources.mjs --go-pinyin FILE --defaults TABLE
//        --polyphone-words DIR --words-json FILE --out DIR [--common-limit N]
//        [--plain-limit N]
//
// Writes into DIR:
//   chars.txt            every character with its readings, the default of
//                        the evidence table first, then the character
//                        source's order
//   words-polyphone.txt  the word lists made for telling the readings of
//                        polyphonic characters apart (2 to 5 characters)
//   words-common.txt     the general word list, most frequent first, at most
//                        N words of 2 to 4 characters when a limit is given;
//                        with --plain-limit N, words whose every syllable is
//                        its character's default only among the N most frequent
//   words-extra.txt      with --extra-json FILE: the words of FILE that the
//                        general list lacks and that are not plain
//   words-frequent.txt   with --frequent-json FILE --frequent-limit N: the N
//                        most frequent words of FILE that the general list
//                        lacks (names, numbers with measure words and other
//                        everyday words the general list leaves out), so
//                        that the word layouts write them as one word
// Syllables are lowercase with tone marks, 一 and 不 in citation tone.
// Output order depends only on the inputs, so reruns give the same bytes.

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { citationSyllables, mostFrequentFirst, readGoPinyin } from './pinyin-text.mjs';

function argument(name) {
  const i = process.argv.indexOf(name);
  return i < 0 ? null : process.argv[i + 1];
}

function readDefaults(text) {
  const chosen = new Map();
  for (const line of text.split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [char, reading] = line.split('\t');
    chosen.set(char, reading);
  }
  return chosen;
}

// Light-tone syllables stay as the sources write them (认识 rèn shi, 一点儿
// yī diǎn er): that is how standard Pinyin writes the words.
function wordLine(word, pinyin) {
  const syllables = citationSyllables([...word], pinyin.trim().toLowerCase().split(/ +/));
  return `${word}\t${syllables.join(' ')}`;
}

async function main() {
  const out = argument('--out');
  const characters = readGoPinyin(readFileSync(argument('--go-pinyin'), 'utf8'));
  const defaults = readDefaults(readFileSync(argument('--defaults'), 'utf8'));
  const plainLimit = argument('--plain-limit') ? Number(argument('--plain-limit')) : Infinity;

  const charLines = [];
  const defaultOf = new Map();
  const codes = [...characters.keys()].sort((a, b) => a.codePointAt(0) - b.codePointAt(0));
  for (const c of codes) {
    const readings = characters.get(c);
    const first = defaults.get(c);
    const ordered = first ? [first, ...readings.filter((r) => r !== first)] : readings;
    charLines.push(`${c}\t${ordered.join(',')}`);
    defaultOf.set(c, ordered[0]);
  }
  writeFileSync(join(out, 'chars.txt'), charLines.join('\n') + '\n');

  // The polyphone lists are modules of plain object literals, longest words
  // last; each list keeps its own order.
  const polyphone = [];
  for (const n of [2, 3, 4, 5]) {
    const module = await import(join(argument('--polyphone-words'), `dict${n}.mjs`));
    for (const [word, pinyin] of Object.entries(module.default)) {
      polyphone.push(wordLine(word, pinyin));
    }
  }
  writeFileSync(join(out, 'words-polyphone.txt'), polyphone.join('\n') + '\n');

  const limit = argument('--common-limit') ? Number(argument('--common-limit')) : Infinity;
  const common = mostFrequentFirst(JSON.parse(readFileSync(argument('--words-json'), 'utf8')))
    .slice(0, limit)
    .map(({ word, pinyin }) => wordLine(word, pinyin))
    .filter((line, rank) => rank < plainLimit || !readsAsItsCharacters(line, defaultOf));
  writeFileSync(join(out, 'words-common.txt'), common.join('\n') + '\n');

  if (argument('--frequent-json')) {
    const known = new Set(common.map((line) => line.split('\t')[0]));
    const frequent = mostFrequentFirst(JSON.parse(readFileSync(argument('--frequent-json'), 'utf8')))
      .filter(({ word }) => !known.has(word))
      .slice(0, Number(argument('--frequent-limit') ?? Infinity))
      .map(({ word, pinyin }) => wordLine(word, pinyin));
    writeFileSync(join(out, 'words-frequent.txt'), frequent.join('\n') + '\n');
  }

  // Words of the larger list that the common list lacks and that read some
  // character otherwise than its default: only these can change a result.
  if (argument('--extra-json')) {
    const known = new Set(common.map((line) => line.split('\t')[0]));
    const extra = mostFrequentFirst(JSON.parse(readFileSync(argument('--extra-json'), 'utf8')))
      .filter(({ word }) => !known.has(word))
      .map(({ word, pinyin }) => wordLine(word, pinyin))
      .filter((line) => !readsAsItsCharacters(line, defaultOf));
    writeFileSync(join(out, 'words-extra.txt'), extra.join('\n') + '\n');
  }
}

// True when every syllable of the word line is its character's default.
function readsAsItsCharacters(line, defaultOf) {
  const [word, pinyin] = line.split('\t');
  const syllables = pinyin.split(' ');
  return [...word].every((c, i) => defaultOf.get(c) === syllables[i]);
}

await main();
