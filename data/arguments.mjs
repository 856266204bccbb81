// Command-line options of the data scripts: `--name VALUE` pairs anywhere
// among the arguments.

// The value after the first `name`, or null when `name` is not given.
export function argument(name) {
  const i = process.argv.indexOf(name);
  return i < 0 ? null : process.argv[i + 1];
}

// The values after every `name`, in order, for an option given more than
// once (`--words A --words B`).
export function values(name) {
  return process.argv.flatMap((value, i) => (process.argv[i - 1] === name ? [value] : []));
}
