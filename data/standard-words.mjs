// Writes the reference list of the standard-words check: the N most frequent
// words of the general word list (2 to 4 characters, one syllable per
// character) with the syllables as the list writes them, light tones and
// erhua included, 一 and 不 in their citation tones as the dictionary keeps
// them.
//
//   node data/standard-words.mjs --words-json FILE [--limit 20000] > WORDS
//
// Output: "word TAB syllables" lines, most frequent first, the input of
// `tolvi-accuracy --standard-words`.

import { readFileSync } from 'node:fs';
import { citationSyllables, mostFrequentFirst } from './pinyin-text.mjs';
import { argument } from './arguments.mjs';

const limit = Number(argument('--limit') ?? 20000);
const lines = mostFrequentFirst(JSON.parse(readFileSync(argument('--words-json'), 'utf8')))
  .map(({ word, pinyin }) => [word, pinyin.trim().toLowerCase().split(/ +/)])
  .filter(([word, syllables]) => [...word].length === syllables.length)
  .slice(0, limit)
  .map(([word, syllables]) => `${word}\t${citationSyllables([...word], syllables).join(' ')}`);
process.stdout.write(lines.join('\n') + '\n');
