// The programs that run without asking in "auto", written as data: for each
// program the options it may be given, spelled exactly, with how each takes
// its value; subcommands for the tools that have them. Only options that
// read and print, or that steer the workspace's own build, test and lint
// entry points, are listed: an option missing here (one that writes a file,
// runs a program, or an abbreviation of a listed one) makes the command ask.
//
// Option lists are written as one text of blank-separated spellings:
//   -a          a flag (short flags may also be joined: -la)
//   -n=         takes a value: -n 5, -n5; --name= takes --name=v or --name v
//   -j?         takes an optional value, only joined: -j, -j4, --color=auto
//   /s  /a:     cmd.exe switches, any case; /a: takes an optional :value
import type { Word } from "./shell-words";
import { awkProgramPrints, sedScriptPrints } from "./command-scripts";

export type ValueCheck = (value: string) => boolean;

export interface OptionSpec {
  takes: "none" | "value" | "optional";
  check?: ValueCheck;
  /** The words after this option's value are a command of this table (python -m). */
  then?: ReadonlyMap<string, ProgramEntry>;
}

/** Judges the operands: those before `--` and those after it. */
export type OperandRule = (before: readonly Word[], after: readonly Word[], seen: ReadonlySet<string>) => boolean;

export interface ProgramEntry {
  options: ReadonlyMap<string, OptionSpec>;
  /** Options are whole words (find's -name), never joined short flags. */
  wholeOptions?: boolean;
  /** -20 means a count (head, tail, git log). */
  numericCount?: boolean;
  /** Default: any operands. */
  operands?: OperandRule;
  /** No option of the real program writes or runs anything, so an operand
   * that a glob could turn into an option is harmless. */
  harmlessOptions?: boolean;
  /** The first operand names a subcommand, judged by its own entry. */
  sub?: ReadonlyMap<string, ProgramEntry>;
  /** With `sub`: the program may run without a subcommand. */
  bare?: boolean;
  /** At least one of these options must be given. */
  needsOne?: readonly string[];
  /** The entry under the cmd.exe reading, where the name is a different program. */
  cmd?: ProgramEntry;
  /** With `sub`: an operand that names no subcommand is an ordinary operand. */
  subOrOperand?: boolean;
  /** The first operand starts a command of this table that the program runs
   * (xargs, npx --no-install), limited to these names when given. */
  runs?: { names?: ReadonlySet<string>; harmlessOnly: boolean };
}

// ---- Building entries --------------------------------------------------------

interface EntryParts extends Omit<ProgramEntry, "options" | "sub"> {
  sub?: Record<string, ProgramEntry>;
  checks?: Record<string, ValueCheck>;
  then?: Record<string, Record<string, ProgramEntry>>;
}

function entry(spellings: string, parts: EntryParts = {}): ProgramEntry {
  const options = new Map<string, OptionSpec>();
  for (const token of spellings.split(/\s+/)) {
    if (token === "") continue;
    let key = token;
    let takes: OptionSpec["takes"] = "none";
    if (token.length > 2 && token.endsWith("=")) {
      key = token.slice(0, -1);
      takes = "value";
    } else if (token.length > 2 && token.endsWith("?")) {
      key = token.slice(0, -1);
      takes = "optional";
    } else if (token.startsWith("/") && token.endsWith(":")) {
      key = token.slice(0, -1).toLowerCase();
      takes = "optional";
    } else if (token.startsWith("/")) key = token.toLowerCase();
    const spec: OptionSpec = { takes, check: parts.checks?.[key] };
    const then = parts.then?.[key];
    if (then) spec.then = new Map(Object.entries(then));
    options.set(key, spec);
  }
  const { sub, checks: _checks, then: _then, ...rest } = parts;
  return { ...rest, options, sub: sub ? new Map(Object.entries(sub)) : undefined };
}

// ---- Value and operand rules --------------------------------------------------

/** A path inside the working folder: relative, no parent step, nothing expanded. */
export function workspacePath(value: string): boolean {
  if (value === "" || /^[/\\~]|^[A-Za-z]:|[$%`]/.test(value)) return false;
  return !value.split(/[/\\]/).includes("..");
}

const plainName = /^[\w][\w:.-]*$/;

/** Operands that are all plain names (make targets, npm scripts, gradle tasks). */
const namesOnly: OperandRule = (before) => before.every((w) => !w.dynamic && plainName.test(w.value));
// Targets that reach beyond the workspace by convention.
const outwardTarget = /^(?:install|uninstall|deploy|publish|release|upload|push)$/i;
const makeTargets: OperandRule = (before, after, seen) => namesOnly(before, after, seen) && before.every((w) => !outwardTarget.test(w.value));
const noOperands: OperandRule = (before, after) => before.length === 0 && after.length === 0;
const atMost = (n: number): OperandRule => (before, after) => before.length + after.length <= n;
const workspacePaths: OperandRule = (before, after) => [...before, ...after].every((w) => !w.dynamic && workspacePath(w.value));
/** A script name, then words for the script only after `--`. */
const scriptThenArgs: OperandRule = (before) => before.length <= 1 && before.every((w) => !w.dynamic && plainName.test(w.value));
/** Operands only together with a listing option (git branch --list x). */
const listingOperands = (flags: string[]): OperandRule => (before, after, seen) =>
  before.length + after.length === 0 || flags.some((f) => seen.has(f));

/** sed: the first operand is the script unless -e gave one. */
const sedOperands: OperandRule = (before, after, seen) => {
  if (seen.has("-e") || seen.has("--expression")) return true;
  const script = before[0] ?? after[0];
  return script !== undefined && !script.dynamic && sedScriptPrints(script.value);
};
const awkOperands: OperandRule = (before, after) => {
  const program = before[0] ?? after[0];
  return program !== undefined && !program.dynamic && awkProgramPrints(program.value);
};

const sedCheck = (v: string) => sedScriptPrints(v);

// ---- Option lists shared by several entries ----------------------------------------

const lsOptions =
  "-a -A -l -h -R -r -t -S -d -F -1 -i -G -n -s -u -v -X -c -C -k -m -Q -L -H -B -U -N -g -o -p -x -Z " +
  "--all --almost-all --human-readable --si --recursive --reverse --color? --sort= --time= --time-style= " +
  "--group-directories-first --classify? --directory --full-time --inode --size --ignore= -I= --hide= " +
  "--format= --width= -w= --numeric-uid-gid --dereference --literal --quoting-style= --indicator-style= " +
  "--no-group --author --block-size= -T= --tabsize= --file-type --escape -b --context --hyperlink?";
const dirSwitches = "/s /b /a: /o: /w /p /q /l /c /n /x /d /t: /4 /r";

const gitDiffOptions =
  "-p --patch -s --no-patch -u -U= --unified= --raw --stat? --numstat --shortstat --dirstat? --summary " +
  "--name-only --name-status --check -z --color? --no-color --word-diff? --word-diff-regex= --color-words? " +
  "-M? --find-renames? -C? --find-copies? -D --irreversible-delete -R --relative? --no-relative -a --text " +
  "-b --ignore-space-change -w --ignore-all-space --ignore-blank-lines --ignore-space-at-eol --patience " +
  "--histogram --minimal --diff-algorithm= --diff-filter= -S= -G= --pickaxe-all --pickaxe-regex " +
  "--src-prefix= --dst-prefix= --no-prefix --default-prefix --function-context -W --exit-code --quiet " +
  "--no-ext-diff --no-textconv --abbrev? --full-index --binary --ignore-submodules? --submodule? " +
  "--inter-hunk-context= --indent-heuristic --no-indent-heuristic --compact-summary";
const gitLogOptions =
  gitDiffOptions +
  " -n= --max-count= --skip= --since= --after= --until= --before= --author= --committer= --grep= " +
  "--all-match --invert-grep -i --regexp-ignore-case -E --extended-regexp -F --fixed-strings --merges " +
  "--no-merges --first-parent --all --branches? --tags? --remotes? --exclude= --reflog --oneline " +
  "--format= --pretty? --abbrev-commit --no-abbrev-commit --decorate? --no-decorate --source --graph " +
  "--date= --relative-date --reverse --topo-order --date-order --author-date-order --left-right " +
  "--cherry-pick --cherry-mark --cherry --boundary --ancestry-path? --simplify-by-decoration " +
  "--full-history --dense --sparse --follow -L= --not --no-walk? --walk-reflogs -g --show-signature " +
  "--notes? --no-notes --encoding= --mailmap --use-mailmap --log-size --parents --children -m --cc " +
  "--combined-all-paths --diff-merges= --no-diff-merges --full-diff --count --min-parents= --max-parents= " +
  "--no-min-parents --no-max-parents";

const git = (spellings: string, parts: EntryParts = {}) => entry(spellings, parts);

const gitSubcommands: Record<string, ProgramEntry> = {
  status: git(
    "-s --short -b --branch --porcelain? --long -v --verbose -u? --untracked-files? --ignored? -z --column? " +
      "--no-column --ahead-behind --no-ahead-behind --show-stash --ignore-submodules? --renames --no-renames",
  ),
  log: git(gitLogOptions, { numericCount: true }),
  show: git(gitLogOptions, { numericCount: true }),
  diff: git(gitDiffOptions + " --cached --staged --no-index --merge-base"),
  "diff-tree": git(gitDiffOptions + " -r -t --root --no-commit-id --stdin"),
  whatchanged: git(gitLogOptions, { numericCount: true }),
  shortlog: git("-s --summary -n --numbered -e --email -c --committer --format= --group= --all --since= --until= --no-merges"),
  blame: git(
    "-L= -w -M? -C? -e --show-email -s -l -t -n --show-number -f --show-name -p --porcelain --line-porcelain " +
      "--incremental --date= --root -b --abbrev= --ignore-rev= -c --color-lines --color-by-age --progress --no-progress",
  ),
  branch: git(
    "-a --all -r --remotes -v -vv --verbose -l --list --show-current --contains= --no-contains= --merged? " +
      "--no-merged? --points-at= --sort= --format= --color? --no-color --column? --no-column --abbrev= --no-abbrev -i --ignore-case",
    { operands: listingOperands(["-l", "--list"]) },
  ),
  tag: git("-l --list -n? --sort= --contains= --no-contains= --points-at= --merged? --no-merged? --format= --column? -i --ignore-case --color?", {
    operands: listingOperands(["-l", "--list"]),
  }),
  remote: git("-v --verbose", {
    bare: true,
    operands: noOperands,
    sub: { "get-url": git("--push --all", { operands: atMost(1) }) },
  }),
  stash: git("", { bare: false, sub: { list: git(gitLogOptions), show: git(gitDiffOptions + " --include-untracked -u --only-untracked") } }),
  "rev-parse": git(
    "--show-toplevel --show-prefix --show-cdup --git-dir --absolute-git-dir --git-common-dir --is-inside-work-tree " +
      "--is-inside-git-dir --is-bare-repository --is-shallow-repository --abbrev-ref? --short? --verify -q --quiet " +
      "--symbolic --symbolic-full-name --show-superproject-working-tree --path-format= --default= --all --branches? --tags? --verify --sq --local-env-vars",
  ),
  "rev-list": git(gitLogOptions + " --objects --count --left-only --right-only", { numericCount: true }),
  "ls-files": git(
    "-c --cached -d --deleted -m --modified -o --others -i --ignored -s --stage -u --unmerged -k --killed -z -t -v -f " +
      "--directory --no-empty-directory --exclude= -x= --exclude-standard --error-unmatch --full-name --abbrev? --eol --deduplicate --format= --recurse-submodules",
  ),
  "ls-tree": git("-d -r -t -l --long -z --name-only --name-status --object-only --full-name --full-tree --abbrev? --format="),
  "cat-file": git("-t -s -e -p --textconv --filters --batch? --batch-check? --batch-all-objects --follow-symlinks --buffer --unordered -Z"),
  "show-ref": git("--head --heads --tags --branches -d --dereference -s --hash? --verify --abbrev? -q --quiet --exists"),
  "for-each-ref": git("--count= --sort= --format= --color? --points-at= --merged? --no-merged? --contains= --no-contains= --ignore-case --shell --perl --python --tcl --omit-empty --exclude="),
  describe: git("--all --tags --contains --abbrev= --candidates= --exact-match --debug --long --match= --exclude= --always --first-parent --dirty? --broken?"),
  "merge-base": git("-a --all --octopus --independent --is-ancestor --fork-point"),
  "name-rev": git("--tags --refs= --exclude= --all --annotate-stdin --name-only --no-undefined --always"),
  grep: git(
    "-n --line-number -i --ignore-case -w --word-regexp -v --invert-match -l --files-with-matches -L --files-without-match " +
      "-c --count -h -H --full-name -E --extended-regexp -F --fixed-strings -G --basic-regexp -P --perl-regexp -e= " +
      "-A= -B= -C= --context= --after-context= --before-context= --cached --untracked --no-index --exclude-standard " +
      "--recurse-submodules -I -r --recursive --no-recursive --max-depth= -z --null -o --only-matching --heading --break " +
      "--and --or --not --all-match -q --quiet --column --color? --no-color -p --show-function -W --function-context -m= --max-count= --threads=",
  ),
  reflog: git("-n= --max-count= --date= --oneline --format= --pretty? --all", {
    bare: true,
    numericCount: true,
    operands: atMost(0),
    sub: { show: git(gitLogOptions, { numericCount: true }) },
  }),
  config: git("-l --list --get --get-all --get-regexp --get-urlmatch --show-origin --show-scope --name-only -z --null --global --system --local --worktree --includes --no-includes --type= --default=", {
    operands: atMost(1),
    needsOne: ["-l", "--list", "--get", "--get-all", "--get-regexp", "--get-urlmatch"],
  }),
  worktree: git("", { bare: false, sub: { list: git("--porcelain -v --verbose -z --expire=") } }),
  submodule: git("", { bare: false, sub: { status: git("--cached --recursive -q --quiet") } }),
  "check-ignore": git("-q --quiet -v --verbose --stdin -z -n --non-matching --no-index"),
  "check-attr": git("-a --all --cached --stdin -z --source="),
  "count-objects": git("-v --verbose -H --human-readable"),
  cherry: git("-v --abbrev?"),
  "show-branch": git("-r --remotes -a --all --current --topo-order --date-order --sparse --more= --list --merge-base --independent --no-name --sha1-name --topics -g --reflog? --color? --no-color"),
  version: git("--build-options"),
  help: git("-a --all -g --guides -c --config --no-external-commands --no-aliases"),
};

const npmScriptOptions = "-s --silent -q --quiet --loglevel= --if-present --ignore-scripts --workspaces -ws --include-workspace-root -w= --workspace= --color?";
const npmRun = entry(npmScriptOptions, { operands: scriptThenArgs });
const npmTest = entry(npmScriptOptions, { operands: (before) => before.length === 0 });

const packageScripts = (extra: Record<string, ProgramEntry>) => ({ test: npmTest, run: npmRun, ...extra });

const cargoOptions =
  "-p= --package= --workspace --all --exclude= --lib --bins --bin= --examples --example= --tests --test= --benches --bench= " +
  "--all-targets --doc --no-run --no-fail-fast --features= -F= --all-features --no-default-features -r --release --profile= " +
  "-j= --jobs= --keep-going -q --quiet -v -vv --verbose --color= --message-format= --locked --offline --frozen --timings? " +
  "--manifest-path= --ignore-rust-version --future-incompat-report --no-deps --document-private-items --all-features";
const cargoEntry = entry(cargoOptions, { operands: (before) => before.every((w) => !w.dynamic && plainName.test(w.value)) });

const goBuildFlags =
  "-v -x -n -a -race -msan -asan -cover -covermode= -coverpkg= -p= -tags= -trimpath -mod= -modcacherw -buildvcs? " +
  "-gcflags= -ldflags= -asmflags= -count= -run= -skip= -bench= -benchmem -benchtime= -short -timeout= -failfast -json " +
  "-cpu= -parallel= -shuffle= -vet= -list= -fuzz= -fuzztime=";
// go operands are package patterns; a version suffix (x@latest) fetches code.
const goPackages: OperandRule = (before, after) => [...before, ...after].every((w) => !w.dynamic && !w.value.includes("@") && workspacePath(w.value));

const dotnetOptions =
  "-c= --configuration= -f= --framework= -r= --runtime= --no-restore --no-build --no-dependencies --nologo -v= --verbosity= " +
  "--filter= --list-tests -t --blame --no-incremental --interactive? -tl? --tl? --property:? -p:?";

const pytestOptions =
  "-q -v -vv -vvv -x -s -l -k= -m= -r= --tb= --lf --last-failed --ff --failed-first --nf --sw --stepwise --co --collect-only " +
  "--maxfail= --durations= --durations-min= --no-header --no-summary --showlocals -n= --strict-markers --strict-config " +
  "--capture= --exitfirst --quiet --verbose --color= --ignore= --ignore-glob= --deselect= --rootdir= --import-mode= -rA -ra -rf --setup-show --runxfail";

const pythonModules: Record<string, ProgramEntry> = {
  pytest: entry(pytestOptions),
  unittest: entry("-v --verbose -q --quiet -f --failfast -b --buffer -k= -s= -t= -p=", { operands: (before) => before.every((w) => !w.dynamic) }),
  mypy: entry("--strict --ignore-missing-imports --no-error-summary --pretty --show-error-codes --python-version= -p= -m= --config-file= --no-incremental"),
  pip: entry("--version -V", {
    bare: true,
    sub: {
      list: entry("-o --outdated -u --uptodate --format= --not-required -e --editable -l --local --user"),
      show: entry("-f --files"),
      freeze: entry("-l --local --user --all"),
      check: entry(""),
    },
  }),
};

const versionOnly = (flags: string) => entry(flags, { operands: noOperands, needsOne: flags.split(" ") });

// ---- The table ---------------------------------------------------------------------

const table: Record<string, ProgramEntry> = {
  // Listing and reading.
  ls: entry(lsOptions, { harmlessOptions: true }),
  dir: entry(lsOptions + " " + dirSwitches, { harmlessOptions: true }),
  tree: entry("-a -d -f -i -l -x -L= -P= -I= --noreport -C -n -s -h -D -F -u -g -p --dirsfirst --gitignore --charset= -J -X " + "/f /a", { harmlessOptions: true }),
  pwd: entry("-L -P", { operands: noOperands }),
  cat: entry("-n -b -A -e -E -s -t -T -v --number --number-nonblank --show-all --show-ends --squeeze-blank --show-tabs --show-nonprinting", { harmlessOptions: true }),
  type: entry("-a -t -p -P -f", { harmlessOptions: true }),
  head: entry("-n= -c= -q -v -z --lines= --bytes= --quiet --silent --verbose --zero-terminated", { numericCount: true, harmlessOptions: true }),
  tail: entry("-n= -c= -q -v -z -f -F --lines= --bytes= --quiet --silent --verbose --follow? --retry --pid= -s= --sleep-interval= --zero-terminated", { numericCount: true, harmlessOptions: true }),
  wc: entry("-l -w -c -m -L --lines --words --bytes --chars --max-line-length --total=", { harmlessOptions: true }),
  nl: entry("-b= -n= -s= -w= -v= -i= --body-numbering= --number-format= --number-separator= --number-width="),
  stat: entry("-c= -f -L -t --format= --printf= --file-system --dereference --terse", { harmlessOptions: true }),
  file: entry("-b -i -L -z -s -k -N --brief --mime --mime-type --mime-encoding --dereference --keep-going", { harmlessOptions: true }),
  du: entry("-s -h -a -c -k -m -b -d= -x -L --summarize --human-readable --max-depth= --all --total --apparent-size --si --exclude= --time? -S --separate-dirs", { harmlessOptions: true }),
  df: entry("-h -H -T -i -k -l -P -a --human-readable --si --print-type --inodes --local --portability --total --output?", { harmlessOptions: true }),
  realpath: entry("-e -m -s -q -z --relative-to= --relative-base= --canonicalize-existing --canonicalize-missing --no-symlinks --strip --quiet", { harmlessOptions: true }),
  readlink: entry("-f -e -m -n -q -s -v -z --canonicalize --canonicalize-existing --canonicalize-missing --no-newline", { harmlessOptions: true }),
  basename: entry("-a -s= -z --multiple --suffix= --zero", { harmlessOptions: true }),
  dirname: entry("-z --zero", { harmlessOptions: true }),
  find: entry(
    "-name= -iname= -path= -ipath= -wholename= -iwholename= -regex= -iregex= -regextype= -type= -xtype= -maxdepth= " +
      "-mindepth= -mtime= -mmin= -atime= -amin= -ctime= -cmin= -newer= -anewer= -cnewer= -size= -empty -print -print0 " +
      "-printf= -ls -not -a -o -and -or -prune -depth -follow -xdev -mount -perm= -user= -group= -uid= -gid= -links= " +
      "-readable -writable -executable -true -false -L -H -P -nouser -nogroup -samefile= -inum= -lname= -ilname= -daystart " +
      "-quit -noleaf -used= ! ( ) , -O0 -O1 -O2 -O3",
    { wholeOptions: true },
  ),
  // Searching and comparing.
  grep: entry(
    "-n -i -I -v -w -x -l -L -c -o -q -s -r -R -h -H -E -F -G -P -z -Z -a -b -U -T -y --null -e= -f= -m= -A= -B= -C= " +
      "--line-number --ignore-case --no-ignore-case --invert-match --word-regexp --line-regexp --files-with-matches " +
      "--files-without-match --count --only-matching --quiet --silent --no-messages --recursive --dereference-recursive " +
      "--no-filename --with-filename --extended-regexp --fixed-strings --basic-regexp --perl-regexp --text --binary-files= " +
      "--max-count= --after-context= --before-context= --context= --include= --exclude= --exclude-dir= --exclude-from= " +
      "--color? --colour? --label= --line-buffered --null-data --byte-offset --initial-tab --regexp= --file= --devices= -D= -d= --directories=",
    { harmlessOptions: true },
  ),
  egrep: entry("-n -i -v -w -l -c -o -r -h -H -e= -A= -B= -C= --color?", { harmlessOptions: true }),
  fgrep: entry("-n -i -v -w -l -c -o -r -h -H -e= -A= -B= -C= --color?", { harmlessOptions: true }),
  rg: entry(
    "-n -i -s -S -v -w -x -l -c -o -q -u -uu -uuu -F -P -U -z -N -H -I -L -a -e= -g= -t= -T= -m= -A= -B= -C= -M= -j= -d= " +
      "--line-number --no-line-number --ignore-case --case-sensitive --smart-case --invert-match --word-regexp --line-regexp " +
      "--files-with-matches --files-without-match --count --count-matches --only-matching --quiet --fixed-strings --pcre2 " +
      "--multiline --hidden --no-ignore --no-ignore-vcs --no-ignore-parent --glob= --iglob= --type= --type-not= --type-list " +
      "--max-count= --after-context= --before-context= --context= --max-columns= --max-depth= --max-filesize= --files --json " +
      "--sort= --sortr= --color= --colors= --heading --no-heading --vimgrep --column --trim --stats --follow --text --null " +
      "--no-filename --with-filename --no-messages --unrestricted --search-zip -z --encoding= -E= --field-match-separator= --passthru --no-config",
  ),
  findstr: entry("/s /i /n /r /l /c: /m /v /x /b /e /p /o /a: /d: /g: /f:", { harmlessOptions: true }),
  diff: entry(
    "-u -U= -c -C= -q -r -N -w -b -B -i -y -a -s -t -T -p -d -e -n --unified? --context? --brief --recursive --new-file " +
      "--ignore-all-space --ignore-space-change --ignore-blank-lines --ignore-case --side-by-side --text --report-identical-files " +
      "--expand-tabs --initial-tab --show-c-function --minimal --color? --strip-trailing-cr --exclude= -x= --suppress-common-lines " +
      "--width= -W= --label= --normal --speed-large-files --no-dereference --ignore-trailing-space -Z -E --ignore-tab-expansion",
    { harmlessOptions: true },
  ),
  cmp: entry("-b -l -s -i= -n= --print-bytes --verbose --quiet --silent --ignore-initial= --bytes=", { harmlessOptions: true }),
  comm: entry("-1 -2 -3 -12 -13 -23 --check-order --nocheck-order --output-delimiter= --total -z", { harmlessOptions: true }),
  // Counting, hashing and encoding to standard output.
  md5sum: entry("-b -c -t -z --binary --check --text --tag --quiet --status --strict -w --warn --ignore-missing --zero", { harmlessOptions: true }),
  sha1sum: entry("-b -c -t -z --binary --check --text --tag --quiet --status --strict -w --warn --ignore-missing", { harmlessOptions: true }),
  sha256sum: entry("-b -c -t -z --binary --check --text --tag --quiet --status --strict -w --warn --ignore-missing", { harmlessOptions: true }),
  sha512sum: entry("-b -c -t -z --binary --check --text --tag --quiet --status --strict -w --warn --ignore-missing", { harmlessOptions: true }),
  b2sum: entry("-b -c -t -l= --binary --check --text --tag --quiet --status --strict", { harmlessOptions: true }),
  cksum: entry("-a= --algorithm= --untagged --tag --base64 --raw -l= --length= -c --check", { harmlessOptions: true }),
  base64: entry("-d -i -w= --decode --ignore-garbage --wrap=", { harmlessOptions: true, operands: atMost(1) }),
  xxd: entry("-a -b -c= -g= -i -l= -p -s= -u -e -d -o= -C -n= -R=", { operands: atMost(1) }),
  od: entry("-A= -t= -N= -j= -v -w? -c -x -a -b -d -o -An", { harmlessOptions: true }),
  hexdump: entry("-C -c -b -d -o -x -n= -s= -v -e=", { harmlessOptions: true }),
  strings: entry("-a -n= -t= -e= -d -w --all --bytes= --radix= --encoding= --data", { harmlessOptions: true }),
  // Text filters; their output goes to the terminal or the next command.
  sort: entry(
    "-n -r -u -f -h -V -b -d -g -M -R -s -z -c -C -k= -t= --numeric-sort --reverse --unique --ignore-case " +
      "--human-numeric-sort --version-sort --ignore-leading-blanks --dictionary-order --general-numeric-sort --month-sort " +
      "--random-sort --stable --zero-terminated --check? --key= --field-separator= --sort= --debug",
  ),
  uniq: entry("-c -d -D -u -i -z -f= -s= -w= --count --repeated --all-repeated? --unique --ignore-case --skip-fields= --skip-chars= --check-chars= --group? --zero-terminated", { operands: atMost(1) }),
  cut: entry("-b= -c= -d= -f= -s -z --bytes= --characters= --delimiter= --fields= --only-delimited --complement --output-delimiter= --zero-terminated", { harmlessOptions: true }),
  tr: entry("-c -C -d -s -t --complement --delete --squeeze-repeats --truncate-set1", { operands: atMost(2) }),
  paste: entry("-d= -s -z --delimiters= --serial --zero-terminated", { harmlessOptions: true }),
  join: entry("-1= -2= -t= -a= -v= -e= -o= -i --ignore-case --check-order --nocheck-order --header -z", { operands: atMost(2) }),
  column: entry("-t -s= -o= -n -c= -x -N= -J -e -l= --table --separator= --output-separator= --json --table-columns="),
  fold: entry("-w= -s -b --width= --spaces --bytes", { harmlessOptions: true }),
  fmt: entry("-w= -s -u -p= -t -c --width= --split-only --uniform-spacing --prefix= --tagged-paragraph --crown-margin"),
  tac: entry("-b -r -s= --before --regex --separator=", { harmlessOptions: true }),
  rev: entry("", { harmlessOptions: true }),
  seq: entry("-f= -s= -w --format= --separator= --equal-width"),
  echo: entry("-n -e -E"),
  printf: entry(""),
  true: entry(""),
  false: entry(""),
  sed: entry("-n -E -r -s -u -z --quiet --silent --regexp-extended --separate --unbuffered --null-data --posix --debug --sandbox -e= --expression=", {
    operands: sedOperands,
    checks: { "-e": sedCheck, "--expression": sedCheck },
  }),
  awk: entry("-F= -v= --field-separator= --assign= --posix --traditional --lint? --characters-as-bytes --sandbox", { operands: awkOperands }),
  gawk: entry("-F= -v= --field-separator= --assign= --posix --traditional --characters-as-bytes --sandbox", { operands: awkOperands }),
  jq: entry("-r -j -c -S -e -n -s -a -C -M --raw-output --join-output --compact-output --sort-keys --exit-status --null-input --slurp --ascii-output --tab --indent= --color-output --monochrome-output --raw-input -R --seq --stream", { harmlessOptions: true }),
  xargs: entry("-0 -n= -L= -P= -d= -r -t -x -s= --null --max-args= --max-lines= --max-procs= --delimiter= --no-run-if-empty --verbose --exit", {
    runs: { harmlessOnly: true },
  }),
  // Where things are, and who and what the machine is.
  which: entry("-a -s --all", { harmlessOptions: true }),
  where: entry("/r /q /f /t", { harmlessOptions: true }),
  whereis: entry("-b -m -s -u -l", { harmlessOptions: true }),
  command: entry("-v -V", { needsOne: ["-v", "-V"] }),
  // cd /d C:\x is two operands to a POSIX cd, which refuses them.
  cd: entry("-L -P /d", { operands: atMost(2) }),
  date: entry("-u -R -I? --utc --universal --rfc-email --iso-8601? --rfc-3339= -d= --date= -r= --reference=", {
    // A +FORMAT prints; any other operand sets the clock. /t is the cmd.exe
    // form, which a POSIX date refuses as a bad date.
    operands: (before, after) => [...before, ...after].every((w) => w.value.startsWith("+") || w.value === "/t"),
    // cmd.exe's date without /t asks for a new date and sets it.
    cmd: entry("/t", { needsOne: ["/t"], operands: noOperands }),
  }),
  uname: entry("-a -s -n -r -v -m -p -i -o --all --kernel-name --nodename --kernel-release --kernel-version --machine --processor --operating-system", { operands: noOperands }),
  whoami: entry("/user /groups /all /fo: /priv", { operands: noOperands }),
  id: entry("-u -g -G -n -r -z --user --group --groups --name --real", { harmlessOptions: true }),
  hostname: entry("-f -s -i -I -d --fqdn --short --ip-address --all-ip-addresses --domain", { operands: noOperands }),
  uptime: entry("-p -s --pretty --since", { operands: noOperands }),
  nproc: entry("--all --ignore=", { operands: noOperands }),
  free: entry("-h -m -g -k -b -t -w --human --mega --giga --kilo --total --wide --si", { operands: noOperands }),
  ps: entry("-e -f -F -A -a -x -u= -p= -o= -C= -l -j -H -w -ww --forest --sort= --pid= --ppid= --no-headers --cols= -ef -eo=", { harmlessOptions: true }),
  printenv: entry("-0 --null", { harmlessOptions: true }),
  env: entry("", { operands: noOperands }),
  lscpu: entry("-J -e? -p? --json", { operands: noOperands }),
  ver: entry("", { operands: noOperands }),
  vol: entry("", { operands: atMost(1) }),
  systeminfo: entry("/fo: /nh", { operands: noOperands }),
  tasklist: entry("/v /svc /m? /fo: /nh /fi: /apps", { operands: noOperands }),
  // Build, test and lint entry points of the workspace.
  git: entry("-C= --no-pager -P --no-optional-locks --literal-pathspecs --version -v --help -h --no-replace-objects", {
    checks: { "-C": workspacePath },
    bare: true,
    sub: gitSubcommands,
  }),
  npm: entry("-v --version -h --help", {
    bare: true,
    sub: packageScripts({
      "run-script": npmRun,
      ls: entry("--all -a --depth= --json --long -l --parseable -p --omit= --prod --dev --link --global -g --workspaces"),
      list: entry("--all -a --depth= --json --long -l --parseable -p --omit= --prod --dev --link --global -g --workspaces"),
      help: entry(""),
      config: entry("", { bare: false, sub: { list: entry("-l --json --long"), get: entry("--json", { operands: namesOnly }) } }),
    }),
  }),
  pnpm: entry("-v --version -h --help", {
    bare: true,
    sub: packageScripts({
      build: npmTest, lint: npmTest, typecheck: npmTest, ls: entry("--depth= --json --long --prod --dev"), list: entry("--depth= --json --long --prod --dev"),
    }),
  }),
  yarn: entry("-v --version -h --help", {
    bare: false,
    sub: packageScripts({ build: npmTest, lint: npmTest, typecheck: npmTest, list: entry("--depth= --json --pattern=") }),
  }),
  bun: entry("-v --version --revision", { bare: true, sub: { test: entry("-t= --test-name-pattern= --timeout= --bail? --only --rerun-each= --coverage"), run: npmRun } }),
  npx: entry("--no-install --no", { needsOne: ["--no-install", "--no"], runs: { names: new Set(["vitest", "tsc", "eslint", "jest", "prettier"]), harmlessOnly: false } }),
  cargo: entry("-V --version -q --quiet -v --verbose --locked --offline --frozen --list", {
    bare: true,
    sub: {
      build: cargoEntry, b: cargoEntry, test: cargoEntry, t: cargoEntry, check: cargoEntry, c: cargoEntry, clippy: cargoEntry,
      doc: cargoEntry, bench: cargoEntry, run: cargoEntry, r: cargoEntry,
      tree: entry("-p= --package= --workspace -e= --edges= -i= --invert= --depth= --prefix= --no-dedupe -d --duplicates --charset= -f= --format= --locked --offline"),
      metadata: entry("--format-version= --no-deps --locked --offline --all-features"),
      version: entry("-v --verbose"),
      fmt: entry("--check --all -p= --package= -q --quiet", { needsOne: ["--check"] }),
    },
  }),
  rustc: versionOnly("--version -V -vV"),
  go: entry("", {
    bare: false,
    sub: {
      build: entry(goBuildFlags, { operands: goPackages, wholeOptions: true }),
      test: entry(goBuildFlags, { operands: goPackages, wholeOptions: true }),
      vet: entry("-v -x -n -tags= -json -c= -all -composites= -printf= -shadow", { operands: goPackages, wholeOptions: true }),
      run: entry(goBuildFlags, { operands: goPackages, wholeOptions: true }),
      list: entry("-m -json? -f= -u -versions -deps -test -e -find -export -compiled -mod= -tags=", { operands: goPackages, wholeOptions: true }),
      version: entry("-m -v", { operands: noOperands, wholeOptions: true }),
      env: entry("-json", { operands: namesOnly, wholeOptions: true }),
      doc: entry("-all -c -cmd -short -src -u", { wholeOptions: true, operands: (before) => before.every((w) => !w.dynamic && !w.value.includes("@")) }),
    },
  }),
  dotnet: entry("--version --info --list-sdks --list-runtimes -h --help", {
    bare: true,
    sub: { build: entry(dotnetOptions, { operands: workspacePaths }), test: entry(dotnetOptions, { operands: workspacePaths }) },
  }),
  make: entry("-j? -k -s -n -B -q -i -w --no-print-directory -O? --output-sync? --keep-going --silent --quiet --dry-run --just-print --always-make --jobs? -l? --load-average? -C= --directory= -r -R --trace --debug? --warn-undefined-variables -e", {
    checks: { "-C": workspacePath, "--directory": workspacePath },
    operands: makeTargets,
  }),
  cmake: entry(
    "--build= -S= -B= -G= -D= -j? --parallel? --target= -t= --config= --clean-first -v --verbose --version --preset= " +
      "--list-presets? -Wno-dev -Wdev --log-level= --fresh --help -h",
    {
      checks: {
        "--build": workspacePath, "-S": workspacePath, "-B": workspacePath,
        // Cache entries are limited to switches and build types: a compiler
        // or launcher path would be run by the configure step.
        "-D": (v) => /^[A-Za-z0-9_]+(?::BOOL|:STRING)?=(?:ON|OFF|TRUE|FALSE|YES|NO|0|1|Debug|Release|RelWithDebInfo|MinSizeRel)$/i.test(v) && !/COMPILER|LAUNCHER|LINKER|TOOLCHAIN|PROJECT_INCLUDE|SHELL/i.test(v),
      },
      operands: workspacePaths,
    },
  ),
  ctest: entry(
    "--test-dir= -R= -E= -L= -LE= -j? --parallel? --output-on-failure -V -VV --verbose --extra-verbose -N --show-only? -C= " +
      "--build-config= --timeout= --rerun-failed --stop-on-failure -I= --repeat= --schedule-random --no-tests= -Q --quiet --progress",
    { checks: { "--test-dir": workspacePath }, operands: noOperands },
  ),
  pytest: entry(pytestOptions),
  python: entry("--version -V -VV -m=", { then: { "-m": pythonModules }, operands: noOperands, needsOne: ["--version", "-V", "-VV", "-m"] }),
  python3: entry("--version -V -VV -m=", { then: { "-m": pythonModules }, operands: noOperands, needsOne: ["--version", "-V", "-VV", "-m"] }),
  py: entry("--version -V -m=", { then: { "-m": pythonModules }, operands: noOperands, needsOne: ["--version", "-V", "-m"] }),
  pip: pythonModules.pip,
  pip3: pythonModules.pip,
  mypy: pythonModules.mypy,
  node: entry("-v --version --test --test-name-pattern= --test-reporter= --test-only --test-concurrency= --test-timeout= --experimental-test-coverage", {
    needsOne: ["-v", "--version", "--test"],
    // Without --test an operand is a script to run.
    operands: (before, after, seen) =>
      seen.has("--test") ? [...before, ...after].every((w) => !w.dynamic && workspacePath(w.value)) : before.length + after.length === 0,
  }),
  tsc: entry("--noEmit -p= --project= --pretty? --strict --skipLibCheck --incremental? --listFiles --extendedDiagnostics --version -v --showConfig", {
    needsOne: ["--noEmit", "--version", "-v", "--showConfig"],
    checks: { "-p": workspacePath, "--project": workspacePath },
  }),
  vitest: entry("--run -t= --testNamePattern= --reporter= --silent --bail= --passWithNoTests --changed? --project= --dir= --root= --typecheck --no-color --version -v", {
    bare: true,
    subOrOperand: true,
    sub: { run: entry("-t= --testNamePattern= --reporter= --silent --bail= --passWithNoTests --changed? --project= --no-color") },
  }),
  jest: entry("-t= --testNamePattern= --silent --bail? --ci --runInBand -i --passWithNoTests --verbose --listTests --no-cache --version"),
  eslint: entry("--max-warnings= --quiet --ext= --no-eslintrc --cache-location= --report-unused-disable-directives --no-color --color --format= -f= --version -v --print-config= --no-error-on-unmatched-pattern"),
  prettier: entry("--check -c --list-different -l --version", { needsOne: ["--check", "-c", "--list-different", "-l", "--version"] }),
  ruff: entry("--version -V", { bare: true, sub: { check: entry("--statistics --quiet -q --output-format= --select= --ignore= --exit-zero --show-fixes --no-fix --diff"), format: entry("--check --diff", { needsOne: ["--check", "--diff"] }) } }),
  flake8: entry("--max-line-length= --select= --ignore= --extend-ignore= --count --statistics --show-source --exclude="),
  shellcheck: entry("-x -S= -s= -e= -f= -a -C? --severity= --shell= --exclude= --format= --external-sources --color?"),
  mvn: entry("-q -B -o -e -X --batch-mode --offline --quiet --errors -pl= -am -T= -U --no-transfer-progress -ntp", {
    operands: (before) => before.length > 0 && before.every((w) => /^(?:validate|compile|test|test-compile|verify|package|clean)$/.test(w.value)),
  }),
  gradle: entry("-q --quiet --offline --info --stacktrace --console= --warning-mode= --parallel --no-daemon --build-cache -x=", {
    operands: (before) => before.every((w) => /^(?::?[\w-]+)*:?(?:build|test|check|assemble|compileJava|compileKotlin|lint|tasks|dependencies|projects)$/.test(w.value)),
  }),
  java: versionOnly("-version --version"),
  javac: versionOnly("-version --version"),
  gcc: versionOnly("--version -v -dumpversion -dumpmachine"),
  "g++": versionOnly("--version -v -dumpversion -dumpmachine"),
  clang: versionOnly("--version -v"),
  deno: versionOnly("--version -V"),
  ruby: versionOnly("--version"),
  perl: versionOnly("--version"),
  php: versionOnly("--version"),
  docker: versionOnly("--version"),
  code: versionOnly("--version"),
  openssl: entry("", { bare: false, sub: { version: entry("-a -v -b -o -f -p -d") } }),
};

/** The entry of a program name as the reader gave it; null when the name is
 * not one that runs without asking. cmd.exe ignores case in program names. */
export function safeProgram(name: string, ignoreCase: boolean): ProgramEntry | null {
  const key = ignoreCase ? name.toLowerCase() : name;
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : null;
}
