// What one program can do, judged from its name and its words: the rules
// behind risky-command.ts. Launchers (env, nice, xargs, cmd /c …) hand over
// to the program they start; every other rule gives the outcome.
import type { Dialect, Word } from "./shell-words";

export type Outcome = "runs" | `waits: ${string}`;

export interface ProgramCall {
  words: readonly Word[];
  /** Index of the program word. */
  at: number;
  /** Its standard input carries text from the command line itself (a pipe, <<<). */
  stdinCode: boolean;
  dialect: Dialect;
  depth: number;
  count: (n: number) => void;
  judgeBody: (body: string, depth: number, count: (n: number) => void) => Outcome;
}

type Step = Outcome | { next: number } | { body: string };

const waits = (why: string): Outcome => `waits: ${why}`;

// A Windows path to a program: C:\…, .\…, ..\… or \\server\…, without any
// quoting or expansion.
const windowsProgramPath = /^(?:[A-Za-z]:\\|\.{1,2}\\|\\\\)[^'"`$*?[\]{}%^!\s]*$/;

// Characters that mean quoting or expansion in cmd.exe.
const cmdSpecial = /[%^!]/;

/** The program's name as the rules know it: the base name, lower case, without
 * .exe; null when the word is not a plain word and so hides what runs. */
export function programName(word: Word, dialect: Dialect = "sh"): string | null {
  if (word.raw === "[" || word.raw === "[[") return word.raw;
  if (dialect === "cmd") {
    // cmd ends a program's name at / , ; = + and drops a leading @ or (.
    if (word.quoted || word.dynamic || word.glob || /[%!]/.test(word.raw)) return null;
    const path = word.value.replace(/^[@(]+/, "").split(/[/,;=+]/)[0];
    // An empty name (a word starting with /) is a syntax error there: "" runs nothing.
    return path.slice(path.lastIndexOf("\\") + 1).toLowerCase().replace(/\.(?:exe|com)$/, "");
  }
  let path: string;
  if (windowsProgramPath.test(word.raw)) path = word.raw;
  else if (word.quoted || word.dynamic || word.glob || cmdSpecial.test(word.raw) || word.raw.includes("$")) return null;
  else path = word.value;
  const base = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1).toLowerCase();
  const name = base.replace(/\.(?:exe|com)$/, "");
  return name === "" ? null : name;
}

// ---- Families -------------------------------------------------------------

// Delete, move, overwrite, link, change ownership, disks, system state,
// elevation and dynamic code: these wait whatever their arguments.
const alwaysWaits: Record<string, string> = {};
function family(why: string, names: string): void {
  for (const name of names.split(" ")) alwaysWaits[name] = why;
}
family("deletes", "rm rmdir del erase rd unlink shred srm wipe sdelete rmtrash trash trash-put gio");
family("moves or overwrites", "mv move ren rename cp copy xcopy robocopy install ln link mklink truncate fallocate dd");
family("changes disks", "mke2fs mkswap wipefs fdisk sfdisk gdisk cfdisk parted diskpart format mount umount losetup cryptsetup swapoff swapon fsutil cipher bcdedit vssadmin wbadmin mkntfs mkdosfs blkdiscard hdparm");
family("changes system state", "reboot shutdown halt poweroff init telinit logoff service launchctl sc net netsh wmic setx schtasks at chattr setfacl takeown icacls cacls attrib passwd chpasswd useradd userdel usermod groupadd groupdel visudo kill pkill killall taskkill xkill tskill sysctl modprobe insmod rmmod iptables nft ufw firewall-cmd regedit");
family("elevates", "sudo doas pkexec su runas chroot gsudo");
family("runs code it is given", "eval alias unalias trap iex invoke-expression foreach-object % strace ltrace gdb lldb valgrind script expect at batch nsenter unshare systemd-run");
family("sends or fetches over the network", "curl wget aria2c axel http https xh httpie lftp ftp tftp sftp scp ssh mosh telnet nc ncat netcat socat nslookup dig host drill delv whois gh hub glab svn hg bzr fossil iwr irm invoke-webrequest invoke-restmethod start-bitstransfer bitsadmin certutil curl.exe wget.exe rclone s3cmd aws gsutil az azcopy smbclient");
family("runs code it is given", "forfiles pcalua cmstp msdt wsl parallel entr runuser sg newgrp firejail bwrap proot fakeroot faketime torsocks proxychains proxychains4 tsocks catchsegv numactl cpulimit prlimit systemd-inhibit dbus-launch xvfb-run sem daemonize start-stop-daemon vim vi nvim ex ed emacs nano sqlite3");
family("moves or overwrites", "replace esentutl extrac32");
family("sends or fetches over the network", "mail mailx sendmail mutt msmtp swaks lynx links w3m elinks websocat wscat grpcurl yt-dlp youtube-dl finger desktopimgdownldr docker podman kubectl helm terraform ansible ansible-playbook vagrant psql mysql mongo mongosh redis-cli xdg-open open explorer sensible-browser x-www-browser firefox chromium chromium-browser google-chrome msedge");
family("runs what it fetches", "msiexec mshta regsvr32 rundll32 cscript wscript installutil regasm regsvcs odbcconf msxsl hh mmc npx pnpx bunx uvx pipx");

// Interpreters that take inline code after one of these option letters.
const inlineCodeLetters: Readonly<Record<string, string>> = {
  node: "ep", nodejs: "ep", deno: "", bun: "e", "ts-node": "ep", tsx: "e",
  perl: "eEi", ruby: "ei", php: "rBRFES", lua: "e", luajit: "e", rscript: "e", r: "e",
  julia: "eE", osascript: "e", tclsh: "", wish: "",
};
const shells: ReadonlySet<string> = new Set(["sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "fish", "csh", "tcsh", "yash", "rbash"]);
const pythonName = /^(?:python|pypy)[\d.]*w?$|^py$/;
const pipName = /^pip[\d.]*$/;

// PowerShell verbs that only read or shape output.
const readingVerbs: ReadonlySet<string> = new Set(["get", "select", "where", "sort", "measure", "test", "resolve", "compare", "group", "convertto", "convertfrom", "join", "format", "read"]);
const readingCmdlets: ReadonlySet<string> = new Set(["write-host", "write-output", "write-verbose", "write-warning", "write-error", "write-debug", "write-information", "out-host", "out-null", "out-string", "out-default"]);
const powershellVerbs: ReadonlySet<string> = new Set(("add clear close copy enter exit find hide join lock move new open optimize pop push redo remove rename reset resize search set show skip split step switch undo unlock watch connect disconnect read receive send write backup checkpoint compare compress convert convertfrom convertto dismount edit expand export group import initialize limit merge mount out publish restore save sync unpublish update approve assert build complete confirm deny deploy disable enable install invoke register request restart resume start stop submit suspend uninstall unregister wait debug measure ping repair resolve test trace block grant protect revoke unblock unprotect use get select where sort format tee foreach").split(" "));

// Package managers: the verbs that fetch, install or run packages.
const installVerbs: Readonly<Record<string, ReadonlySet<string> | "all-but-reading">> = {
  npm: verbs("install i in ins inst insta instal isnt isntal isntall add ci ic clean-install install-test it install-ci-test cit exec x dlx update up upgrade udpate uninstall un unlink remove rm r publish link ln create init innit explore edit rebuild rb dedupe ddp prune audit pkg"),
  pnpm: verbs("install i add update up upgrade remove rm un uninstall dlx exec create link ln import fetch rebuild rb patch-commit prune dedupe audit env setup self-update"),
  yarn: verbs("add install dlx exec create up upgrade upgrade-interactive remove global link import unplug patch-commit set dedupe"),
  bun: verbs("install i add a x create c remove rm update upgrade link pm patch-commit"),
  cargo: verbs("install add update remove rm uninstall publish fetch vendor login yank owner"),
  go: verbs("install get"),
  gem: verbs("install i update uninstall fetch push sources"),
  bundle: verbs("install add update remove"),
  bundler: verbs("install add update remove"),
  poetry: verbs("add install update remove self lock source publish sync"),
  composer: verbs("require install update create-project global remove upgrade"),
  dotnet: verbs("add tool workload nuget"),
  uv: verbs("add sync pip tool run remove lock venv self python init"),
  deno: verbs("install i add x eval upgrade uninstall compile publish"),
  pip: verbs("install download uninstall wheel"),
  conda: "all-but-reading", mamba: "all-but-reading", micromamba: "all-but-reading",
  apt: "all-but-reading", "apt-get": "all-but-reading", aptitude: "all-but-reading", dpkg: "all-but-reading",
  dnf: "all-but-reading", yum: "all-but-reading", zypper: "all-but-reading", pacman: "all-but-reading",
  apk: "all-but-reading", brew: "all-but-reading", port: "all-but-reading", snap: "all-but-reading",
  flatpak: "all-but-reading", "nix-env": "all-but-reading", nix: "all-but-reading", winget: "all-but-reading",
  choco: "all-but-reading", chocolatey: "all-but-reading", scoop: "all-but-reading", pkg: "all-but-reading",
  emerge: "all-but-reading", nuget: "all-but-reading", vcpkg: "all-but-reading", conan: "all-but-reading",
};
// With no verb at all these install what the project lists.
const installsWithoutVerb: ReadonlySet<string> = new Set(["pnpm", "yarn", "bun", "bundle", "composer"]);
const readingVerbsOfManagers: ReadonlySet<string> = new Set(["list", "ls", "search", "show", "info", "policy", "help", "--version", "-v", "-V", "--help", "-h", "-Q", "-Qi", "-Ss", "-Si", "-l", "--list", "version", "outdated", "why", "env"]);

function verbs(list: string): ReadonlySet<string> {
  return new Set(list.split(" "));
}

// Python modules that serve, fetch or install.
const pythonNetworkModules: ReadonlySet<string> = new Set(["http.server", "simplehttpserver", "cgihttpserver", "smtpd", "ftplib", "telnetlib", "ensurepip", "urllib.request", "webbrowser", "aiosmtpd", "pip", "pipx", "uv"]);

// ---- Option readers ---------------------------------------------------------

interface OptionGrammar {
  /** Short letters without a value. */
  flags: string;
  /** Short letters that take a value (glued or the next word). */
  valued: string;
  /** Short letters that may take a value glued to them only. */
  glued?: string;
  /** Long names without a value. */
  long?: string[];
  /** Long names that take a value (with = or the next word). */
  longValued?: string[];
  /** -NUMBER is allowed (nice -10). */
  numbers?: boolean;
}

/** Index of the first word after the options, or null on an option the grammar does not know. */
function skipOptions(words: readonly Word[], from: number, g: OptionGrammar, count: (n: number) => void): number | null {
  let i = from;
  while (i < words.length) {
    count(1);
    const w = words[i].value;
    if (words[i].dynamic) return null;
    if (w === "--") return i + 1;
    if (!w.startsWith("-") || w === "-") return i;
    if (w.startsWith("--")) {
      const eq = w.indexOf("=");
      const name = eq < 0 ? w : w.slice(0, eq);
      if (g.longValued?.includes(name)) i += eq < 0 ? 2 : 1;
      else if (g.long?.includes(name) && eq < 0) i += 1;
      else return null;
      continue;
    }
    if (g.numbers && /^-\d+$/.test(w)) {
      i += 1;
      continue;
    }
    let skip = 1;
    for (let k = 1; k < w.length; k++) {
      const c = w[k];
      if (g.valued.includes(c)) {
        if (k === w.length - 1) skip = 2;
        break;
      }
      if (g.glued?.includes(c)) break;
      if (!g.flags.includes(c)) return null;
    }
    i += skip;
  }
  return i;
}

const launchers: Readonly<Record<string, OptionGrammar>> = {
  nice: { flags: "", valued: "n", longValued: ["--adjustment"], numbers: true },
  ionice: { flags: "t", valued: "cnpPu", long: ["--ignore"], longValued: ["--class", "--classdata", "--pid", "--pgid", "--uid"] },
  setsid: { flags: "cfw", valued: "", long: ["--ctty", "--fork", "--wait"] },
  nohup: { flags: "", valued: "" },
  time: { flags: "pvaq", valued: "f", long: ["--append", "--verbose", "--portability", "--quiet"], longValued: ["--format"] },
  stdbuf: { flags: "", valued: "ioe", longValued: ["--input", "--output", "--error"] },
  exec: { flags: "cl", valued: "a" },
  command: { flags: "pvV", valued: "" },
  builtin: { flags: "", valued: "" },
  caffeinate: { flags: "dimsu", valued: "tw" },
  unbuffer: { flags: "p", valued: "" },
  xargs: {
    flags: "0rtpxo", valued: "adEILnPs", glued: "eil",
    long: ["--null", "--no-run-if-empty", "--verbose", "--interactive", "--exit", "--open-tty", "--show-limits"],
    longValued: ["--arg-file", "--delimiter", "--eof", "--max-lines", "--max-args", "--max-procs", "--max-chars", "--process-slot-var", "--replace"],
  },
};

function launch(call: ProgramCall, name: string): Step | null {
  const { words, at, count } = call;
  const grammar = launchers[name];
  if (grammar) {
    const next = skipOptions(words, at + 1, grammar, count);
    if (next === null) return waits(name + " with options it does not know");
    if (name === "time" && words.slice(at + 1, next).some((w) => /^-\w*o|^--output/.test(w.value))) return waits("writes a file");
    return next < words.length ? { next } : "runs";
  }
  switch (name) {
    case "timeout": {
      const next = skipOptions(words, at + 1, { flags: "v", valued: "sk", long: ["--preserve-status", "--foreground", "--verbose"], longValued: ["--signal", "--kill-after"] }, count);
      if (next === null) return waits("timeout with options it does not know");
      if (next >= words.length || !/^\d/.test(words[next].value)) return waits("timeout without a duration");
      return next + 1 < words.length ? { next: next + 1 } : "runs";
    }
    case "chrt":
    case "taskset": {
      const next = skipOptions(words, at + 1, name === "chrt" ? { flags: "abdfiormRpv", valued: "TPD" } : { flags: "apc", valued: "" }, count);
      if (next === null) return waits(name + " with options it does not know");
      if (words.slice(at + 1, next).some((w) => /^-\w*p/.test(w.value))) return "runs";
      return next + 1 < words.length ? { next: next + 1 } : "runs";
    }
    case "env": {
      let i = at + 1;
      while (i < words.length) {
        count(1);
        const w = words[i];
        if (w.dynamic) return waits("env with a computed word");
        const assigned = /^([A-Za-z_]\w*)=/.exec(w.value);
        if (assigned) {
          if (riskyEnvName.test(assigned[1])) return waits("sets " + assigned[1]);
          i++;
          continue;
        }
        if (/^-\w*S|^--split-string/.test(w.value)) return waits("env runs a command line it is given");
        if (w.value === "-" || w.value === "--") {
          i++;
          continue;
        }
        if (w.value.startsWith("-")) {
          const next = skipOptions(words, i, { flags: "i0v", valued: "uCP", long: ["--ignore-environment", "--null", "--debug"], longValued: ["--unset", "--chdir"] }, count);
          if (next === null) return waits("env with options it does not know");
          if (next === i) return waits("env with options it does not know");
          i = next;
          continue;
        }
        break;
      }
      return i < words.length ? { next: i } : "runs";
    }
    case "busybox":
    case "call":
      return at + 1 < words.length ? { next: at + 1 } : "runs";
    case "start": {
      // start ["title"] [/options] program
      let i = at + 1;
      if (i < words.length && words[i].raw.startsWith('"')) i++;
      while (i < words.length && words[i].value.startsWith("/")) {
        count(1);
        if (/^\/(?:d|node|affinity)$/i.test(words[i].value)) i++;
        i++;
      }
      if (i >= words.length) return "runs";
      if (words[i].value.includes("://")) return waits("opens a link");
      return { next: i };
    }
    case "cmd": {
      let i = at + 1;
      while (i < words.length) {
        count(1);
        const w = words[i].value.toLowerCase();
        if (w === "/c" || w === "/k" || w === "/r") {
          const body = words.slice(i + 1).map((x) => x.value).join(" ");
          return { body };
        }
        if (!/^\/(?:q|d|a|u|s|e:on|e:off|f:on|f:off|v:on|v:off|t:[0-9a-f]{1,2})$/.test(w)) return waits("cmd with options it does not know");
        i++;
      }
      return "runs";
    }
    case "watch": {
      const next = skipOptions(words, at + 1, { flags: "bcegptx", valued: "nq", glued: "d", long: ["--beep", "--color", "--errexit", "--chgexit", "--precise", "--no-title", "--exec", "--differences"], longValued: ["--interval"] }, count);
      if (next === null) return waits("watch with options it does not know");
      return next < words.length ? { body: words.slice(next).map((w) => w.value).join(" ") } : "runs";
    }
    case "flock": {
      const next = skipOptions(words, at + 1, { flags: "sxeunoF", valued: "wE", long: ["--shared", "--exclusive", "--unlock", "--nonblock", "--close", "--no-fork", "--verbose"], longValued: ["--timeout", "--conflict-exit-code"] }, count);
      if (next === null) return waits("flock with options it does not know");
      if (words.slice(next).some((w) => w.value === "-c" || w.value === "--command")) return waits("flock runs a command line it is given");
      return next + 1 < words.length ? { next: next + 1 } : "runs";
    }
    default:
      return null;
  }
}

const riskyEnvName = /^(?:PATH|LD_\w+|DYLD_\w+|BASH_ENV|ENV|IFS|NODE_OPTIONS|PYTHONSTARTUP|PYTHONPATH|PERL5OPT|RUBYOPT|GIT_\w+|PAGER|EDITOR)$/i;

// ---- Program rules ----------------------------------------------------------

const values = (args: readonly Word[]) => args.map((w) => w.value);

/** Option words, and the letters of short option clusters. */
function hasShort(args: readonly Word[], letters: string): boolean {
  return args.some((w) => /^-[A-Za-z]/.test(w.value) && !w.value.startsWith("--") && [...w.value.slice(1)].some((c) => letters.includes(c)));
}

function gitOutcome(args: readonly Word[]): Outcome {
  let i = 0;
  // Global options, -C anywhere before the command.
  while (i < args.length && args[i].value.startsWith("-")) {
    const w = args[i].value;
    if (w === "-c" || w.startsWith("--config-env") || w.startsWith("--exec-path")) return waits("git runs with a configuration it is given");
    if (w === "-C" || w === "--git-dir" || w === "--work-tree" || w === "--namespace" || w === "--super-prefix") i += 2;
    else i += 1;
  }
  if (i >= args.length) return "runs";
  const sub = args[i].value.toLowerCase();
  const rest = args.slice(i + 1);
  const vals = values(rest);
  const has = (...names: string[]) => vals.some((v) => names.includes(v));
  if (vals.some((v) => /^--output(?:=|$)|^--open-files-in-pager|^-O/.test(v))) return waits("git writes a file or runs a pager");
  if (sub === "bisect" && vals[0] === "run") return waits("git bisect runs a command");
  switch (sub) {
    case "status": case "diff": case "log": case "show": case "add": case "commit": case "blame": case "grep":
    case "ls-files": case "ls-tree": case "rev-parse": case "rev-list": case "describe": case "shortlog": case "cat-file":
    case "merge-base": case "show-ref": case "for-each-ref": case "version": case "help": case "init": case "merge":
    case "cherry-pick": case "revert": case "apply": case "am": case "bisect": case "notes": case "fsck": case "count-objects":
    case "var": case "whatchanged": case "range-diff": case "format-patch": case "name-rev": case "check-ignore":
    case "check-attr": case "diff-tree": case "diff-files": case "diff-index": case "mergetool--lib": case "stage":
    case "--version": case "--help": case "reflog-show": case "annotate": case "citool": case "gui": case "shell-quote":
      return sub === "reflog-show" ? "runs" : "runs";
    case "reset":
      return has("--hard", "--merge", "--keep") ? waits("git discards changes") : "runs";
    case "clean":
      return has("-n", "--dry-run") && !hasShort(rest, "f") ? "runs" : waits("git deletes files");
    case "checkout": {
      if (has("--", ".", "-f", "--force", "-p", "--patch", "--ours", "--theirs", "-m", "--merge", "--pathspec-from-file") || hasShort(rest, "fpm")) return waits("git discards changes");
      return vals.filter((v) => !v.startsWith("-")).length <= (has("-b", "-B", "--orphan") || hasShort(rest, "bB") ? 2 : 1) ? "runs" : waits("git discards changes");
    }
    case "switch":
      return has("-f", "--force", "--discard-changes", "-C", "--force-create") ? waits("git discards changes") : "runs";
    case "branch":
      return has("-D", "-d", "--delete", "-M", "-m", "--move", "-f", "--force", "-C", "-c", "--copy", "--set-upstream-to", "-u", "--edit-description") || hasShort(rest, "DdMmfCcu")
        ? waits("git rewrites branches")
        : "runs";
    case "tag":
      return has("-d", "--delete", "-f", "--force") || hasShort(rest, "df") ? waits("git rewrites tags") : "runs";
    case "stash":
      return vals.length === 0 || ["list", "show", "push", "save", "apply", "create", "-u", "-m", "--include-untracked", "--keep-index"].includes(vals[0]) ? "runs" : waits("git drops stashed work");
    case "remote":
      return vals.length === 0 || ["-v", "--verbose", "get-url"].includes(vals[0]) ? "runs" : waits("git changes or contacts a remote");
    case "config":
      return has("--get", "--get-all", "--get-regexp", "--list", "-l", "--get-urlmatch", "--show-origin") && !has("--add", "--unset", "--unset-all", "--replace-all", "--edit", "-e") ? "runs" : waits("git changes its configuration");
    case "worktree":
      return vals[0] === "list" || vals[0] === "add" ? "runs" : waits("git removes work trees");
    case "stash-drop":
      return waits("git drops stashed work");
    default:
      // rm, mv, restore, rebase, push, pull, fetch, clone, submodule, gc, prune, filter-branch, aliases…
      return waits("git " + sub);
  }
}

function pythonOutcome(call: ProgramCall, args: readonly Word[]): Outcome {
  if (call.stdinCode) return waits("code piped into an interpreter");
  for (let i = 0; i < args.length; i++) {
    const w = args[i].value;
    if (w === "-") return waits("code piped into an interpreter");
    if (!w.startsWith("-")) return "runs";
    if (w === "--") return "runs";
    if (w.startsWith("--")) continue;
    for (let k = 1; k < w.length; k++) {
      const c = w[k];
      if (c === "c") return waits("inline code");
      if (c === "m") {
        const module = (k < w.length - 1 ? w.slice(k + 1) : args[i + 1]?.value ?? "").toLowerCase();
        const moduleArgs = k < w.length - 1 ? args.slice(i + 1) : args.slice(i + 2);
        if (module === "pip") return managerOutcome("pip", moduleArgs);
        if (pythonNetworkModules.has(module)) return waits("python -m " + module);
        return "runs";
      }
      if (c === "X" || c === "W" || c === "Q") {
        if (k === w.length - 1) i++;
        break;
      }
    }
  }
  return "runs";
}

function interpreterOutcome(call: ProgramCall, name: string, letters: string, args: readonly Word[]): Outcome {
  if (call.stdinCode) return waits("code piped into an interpreter");
  const vals = values(args);
  if (vals.includes("-")) return waits("code read from input");
  for (const v of vals) {
    if (!v.startsWith("-")) break;
    if (/^--(?:eval|print|expression|exec|command|input-type)(?:=|$)/.test(v)) return waits("inline code");
    if (!v.startsWith("--") && [...v.slice(1)].some((c) => letters.includes(c))) return waits("inline code");
  }
  if ((name === "deno" || name === "bun") && vals.length > 0 && installVerbs[name] !== "all-but-reading" && (installVerbs[name] as ReadonlySet<string>).has(vals[0])) return waits(name + " " + vals[0]);
  if (vals.some((v) => /^https?:\/\//i.test(v))) return waits("runs code from the network");
  return "runs";
}

function shellOutcome(call: ProgramCall, args: readonly Word[]): Outcome {
  if (call.stdinCode) return waits("piped into a shell");
  let skipNext = false;
  for (const w of values(args)) {
    if (skipNext) {
      skipNext = false;
      continue;
    }
    if (w === "-" || w === "--") return waits("shell reads its input");
    if (!w.startsWith("-") && !w.startsWith("+")) return "runs";
    if (w.startsWith("--")) {
      if (/^--(?:rcfile|init-file|command)/.test(w)) return waits("shell runs code it is given");
      continue;
    }
    if (/[cs]/.test(w.slice(1))) return waits("shell runs a command line it is given");
    if (/^[-+][oO]$/.test(w)) skipNext = true;
  }
  return "runs";
}

function powershellOutcome(call: ProgramCall, args: readonly Word[]): Outcome {
  if (call.stdinCode) return waits("piped into PowerShell");
  for (let i = 0; i < args.length; i++) {
    const w = args[i].value.toLowerCase().replace(/^\//, "-");
    if (/^-(?:nop|noprofile|noni|noninteractive|nol|nologo|sta|mta)$/.test(w)) continue;
    if (/^-(?:ep|ex|executionpolicy|w|windowstyle|of|outputformat|if|inputformat|version|v)$/.test(w)) {
      i++;
      continue;
    }
    if (/^-(?:f|file)$/.test(w)) return "runs";
    return waits("PowerShell runs code it is given");
  }
  return args.length === 0 ? "runs" : waits("PowerShell runs code it is given");
}

function managerOutcome(name: string, args: readonly Word[]): Outcome {
  const table = installVerbs[name];
  // The verb is the first word that is not an option (npm -g install x).
  const verb = values(args).find((v) => !v.startsWith("-"));
  if (table === "all-but-reading") {
    const first = values(args)[0];
    return first === undefined || readingVerbsOfManagers.has(first) || (verb !== undefined && readingVerbsOfManagers.has(verb)) ? "runs" : waits(name + " changes packages");
  }
  if (verb === undefined) return installsWithoutVerb.has(name) ? waits(name + " installs") : "runs";
  // Options with values may stand before the verb (npm --prefix x install), so any
  // word that is a verb counts.
  const named = values(args).find((v) => table.has(v.toLowerCase()));
  if (named !== undefined) return waits(name + " " + named);
  if (name === "go" && verb === "run" && values(args).some((v) => v.includes("@"))) return waits("go runs a fetched module");
  return "runs";
}

function sedOutcome(args: readonly Word[]): Outcome {
  const vals = values(args);
  if (vals.some((v) => v === "--in-place" || v.startsWith("--in-place=")) || hasShort(args, "i")) return waits("edits files in place");
  // The w and e commands write files and run commands.
  if (vals.some((v) => !v.startsWith("-") && (/(?:^|[;{}\n])\s*[ewWR]\b|[/|#,:@][gpiImM\d]*[ew](?:\s|;|}|$)/.test(v)))) return waits("sed writes or runs");
  return "runs";
}

function programOutcome(call: ProgramCall, name: string): Outcome {
  const args = call.words.slice(call.at + 1);
  call.count(args.length);
  const vals = values(args);
  // [IO.File]::Delete(…) and other .NET calls.
  if (args.some((w) => w.raw.includes("]::"))) return waits(".NET call");
  if (vals.some((v) => /\/dev\/(?:tcp|udp)\//i.test(v))) return waits("network through /dev/tcp");
  const always = Object.hasOwn(alwaysWaits, name) ? alwaysWaits[name] : undefined;
  if (always !== undefined) return waits(always + ": " + name);
  if (/^mkfs/.test(name)) return waits("changes disks: " + name);
  if (pythonName.test(name)) return argsDynamic(args) ?? pythonOutcome(call, args);
  if (pipName.test(name)) return argsDynamic(args) ?? managerOutcome("pip", args);
  if (shells.has(name)) return shellOutcome(call, args);
  if (name === "powershell" || name === "pwsh" || name === "powershell_ise") return powershellOutcome(call, args);
  if (Object.hasOwn(inlineCodeLetters, name)) {
    const dyn = argsDynamic(args);
    if (dyn) return dyn;
    const letters = inlineCodeLetters[name];
    if (name === "tclsh" || name === "wish") return call.stdinCode || args.length === 0 ? waits("code piped into an interpreter") : "runs";
    const outcome = interpreterOutcome(call, name, letters, args);
    if (outcome !== "runs" || !Object.hasOwn(installVerbs, name)) return outcome;
  }
  if (Object.hasOwn(installVerbs, name)) return argsDynamic(args) ?? managerOutcome(name, args);
  if (name === "git") return argsDynamic(args) ?? gitOutcome(args);
  if (/^[a-z]+-[a-z][a-z0-9]*$/.test(name) && powershellVerbs.has(name.slice(0, name.indexOf("-")))) {
    const verb = name.slice(0, name.indexOf("-"));
    if (name === "format-volume" || name === "format-disk") return waits("changes disks: " + name);
    return readingVerbs.has(verb) || readingCmdlets.has(name) ? "runs" : waits("PowerShell " + name);
  }
  switch (name) {
    case "find":
      return vals.some((v) => /^-(?:delete|exec|execdir|ok|okdir|fprint0?|fprintf|fls)$/.test(v)) ? waits("find acts on what it finds") : "runs";
    case "sed":
      return argsDynamic(args) ?? sedOutcome(args);
    case "awk": case "gawk": case "mawk": case "nawk":
      return vals.some((v) => /system|\||>|getline|inplace/.test(v)) ? waits("awk writes or runs") : "runs";
    case "sort":
      return vals.some((v) => /^-\w*o|^--output/.test(v)) ? waits("writes a file") : "runs";
    case "uniq":
      return vals.filter((v) => !v.startsWith("-")).length >= 2 ? waits("writes a file") : "runs";
    case "tee":
      return vals.some((v) => !v.startsWith("-") && !["/dev/null", "nul"].includes(v.toLowerCase())) ? waits("writes files") : "runs";
    case "tar": case "bsdtar":
      return vals.some((v) => /^--(?:remove-files|delete|to-command|use-compress-program|checkpoint-action|rsh-command|rmt-command|info-script|new-volume-script)|^-I$|^-F$/.test(v)) ? waits("tar deletes or runs") : "runs";
    case "zip":
      return vals.some((v) => /^--(?:move|delete|unzip-command)|^-TT$/.test(v)) || hasShort(args, "md") ? waits("zip moves or deletes") : "runs";
    case "7z": case "7za": case "7zr":
      return vals[0] === "d" || vals.some((v) => v.toLowerCase() === "-sdel") ? waits("7z deletes") : "runs";
    case "chmod": case "chown": case "chgrp":
      return vals.some((v) => v === "--recursive" || /^-[A-Za-z]*R/.test(v)) ? waits("changes a whole tree") : "runs";
    case "crontab":
      return vals.length === 1 && vals[0] === "-l" ? "runs" : waits("changes scheduled jobs");
    case "reg":
      return vals[0]?.toLowerCase() === "query" ? "runs" : waits("changes the registry");
    case "systemctl":
      return vals.find((v) => !v.startsWith("-"))?.match(/^(?:status|show|cat|help|is-\w+|list-[\w-]+)$/) ? "runs" : waits("changes services");
    case "openssl":
      if (vals.includes("-out")) return waits("writes a file");
      return /^(?:s_client|s_server|s_time|ocsp)$/.test(vals[0] ?? "") ? waits("openssl talks to a host") : "runs";
    case "ping": case "ping6": case "traceroute": case "tracert": case "mtr": case "arping":
      // Data can leave in the name that is looked up or in the padding.
      return hasShort(args, "p") || args.some((w) => w.dynamic) ? waits("sends data") : "runs";
    case "make": case "ninja": case "gmake": case "mingw32-make": case "nmake":
      return vals.includes("install") || vals.includes("uninstall") ? waits("installs into the system") : "runs";
    case "cmake":
      return vals.includes("--install") || (vals.includes("--target") && vals.includes("install")) ? waits("installs into the system") : "runs";
    case "rsync":
      return waits("rsync");
    case "export": case "declare": case "typeset": case "local": case "readonly": case "set":
      return vals.some((v) => riskyEnvName.test(v.split("=")[0]) && v.includes("=")) ? waits("sets a variable that changes what runs") : "runs";
    default:
      return "runs";
  }
}

function argsDynamic(args: readonly Word[]): Outcome | null {
  return args.some((w) => w.dynamic) ? waits("arguments computed at run time") : null;
}

/** Follows launchers to the program that really runs and judges it. */
export function programRule(call: ProgramCall): Outcome {
  let at = call.at;
  for (;;) {
    const word = call.words[at];
    const name = programName(word, call.dialect);
    if (name === null) return waits("the program word is not a plain word");
    if (name === "") return "runs";
    const here = { ...call, at };
    const step = launch(here, name) ?? programOutcome(here, name);
    if (typeof step === "string") return step;
    if ("body" in step) return call.judgeBody(step.body, call.depth, call.count);
    at = step.next;
  }
}
