// Which shell commands wait for the user in the "auto" permission mode. The
// base pattern is kept whole; the extra rules catch the same classes of harm
// (deleting, moving, overwriting, elevating, running downloaded code) in forms
// the base pattern misses, while leaving everyday read-only commands alone.

export const riskyCommandPattern =
  /(\brm\b|\bdel\b|\berase\b|\brmdir\b|\bformat\b|diskpart|shutdown|restart-computer|reg\s+delete|remove-item|clear-disk|git\s+reset\s+--hard|git\s+clean|stop-process|taskkill|takeown|icacls|curl|wget|invoke-webrequest|start-process|set-executionpolicy|schtasks)/i;

// Where a command begins: the start of the text, a separator, a subshell, a
// newline or an opening quote (as in bash -c "mv a b").
const commandStart = String.raw`(?:^|[;&|(\x60\n"']|\$\()`;

// A program may be named by its path (/bin/mv, C:\Windows\System32\cmd.exe).
const pathPrefix = String.raw`(?:[^\s;&|()\x60"']*[\\/])?`;
const exe = String.raw`(?:\.exe)?`;

// What may stand before the program that really runs: variable assignments,
// shell keywords and grouping, and launchers that run the command after them
// (they may stack: sudo env A=1 nice mv).
const assignment = String.raw`\w+=(?:"[^"]*"|'[^']*'|[^\s;&|]*)`;
const keyword = String.raw`(?:then|do|else|elif|if|while|until|!|\{)`;
const launcherName = String.raw`(?:` + [
  String.raw`(?:sudo|doas)(?:\s+-[\w-]+)*`,
  String.raw`(?:nohup|call)`,
  String.raw`time(?:\s+-p)?`,
  String.raw`exec(?:\s+-\w+)*`,
  String.raw`command(?:\s+-[pvV]+)*`,
  String.raw`xargs(?:\s+-[\w-]+(?:=\S+)?(?:\s+\d+)?)*`,
  String.raw`nice(?:\s+(?:-n\s*-?\d+|-+\d+|--adjustment=-?\d+))*`,
  String.raw`timeout(?:\s+(?:-[ks]\s+\S+|-[\w-]+(?:=\S+)?))*\s+\d[\w.]*`,
  // Its assignments are taken by the loop around it, so they are not matched two ways.
  String.raw`env(?:\s+-[\w-]+)*`,
  String.raw`start(?:\s+(?:\/\w+|"[^"]*"))*`,
  String.raw`cmd(?:\.exe)?(?:\s+\/\w+(?::\w+)?)*?\s+\/[ck]`,
  String.raw`(?:ba|z|da|k)?sh\s+-c`,
].join("|") + String.raw`)`;
const launcher = pathPrefix + launcherName;
const prefixWord = String.raw`(?:` + assignment + "|" + keyword + "|" + launcher + String.raw`)`;

// Short names that are everyday words inside other text, so they only count
// in the command position.
const shortNames = String.raw`(?:rd|mv|move|ren|dd|ln|su|ri|shred|truncate|mklink|mkfs(?:\.\w+)?)`;

const shortNameAtStart = new RegExp(
  commandStart +
    String.raw`\s*(?:` + prefixWord + String.raw`\s+["']?)*` +
    pathPrefix + shortNames + exe + String.raw`(?=$|[\s;&|)\x60"'])`,
  "i",
);

// Commands that download code and run it (installers, clones, transfers).
const downloadsCode =
  /\b(?:(?:npm|pnpm)(?:\s+-[\w-]+)*\s+(?:install|i|ci|add)|yarn(?:\s+-[\w-]+)*\s+add|pip3?(?:\.exe)?(?:\s+-[\w-]+)*\s+install|git(?:\s+-[\w-]+)*\s+clone|bitsadmin|start-bitstransfer)(?=$|[^\w-])/i;

const distinctiveNames =
  /\b(?:sudo|doas|certutil|set-content|out-file|add-content|clear-content|move-item|rename-item|iex|invoke-expression|iwr|irm|invoke-restmethod)\b/i;

// -R must stay upper case: chmod -r only removes a read bit.
const recursiveOwnership = /\bch(?:mod|own|grp)\b[^;&|\n]*\s(?:-[A-Za-z]*R[A-Za-z]*|--recursive)(?=\s|$)/;

const findWithAction = /\bfind\b[^;&|\n]*\s-(?:delete|exec|execdir|ok|okdir)\b/i;

// -e, -ec, -en, -enc, -encodedcommand; not -ExecutionPolicy.
const encodedPowerShell = /\b(?:powershell|pwsh)(?:\.exe)?\b[^;&|\n]*\s[-\/]e(?:c|n[a-z]*)?(?=\s|$)/i;

const pipeIntoShell = /\|\s*(?:sudo(?:\s+-[\w-]+)*\s+)?(?:sh|bash|zsh|dash|ksh)\b/i;

// A redirection that writes a file: >, >>, 1>, 2>, but not 2>&1, not into a
// null device, and not the arrows and comparisons =>, -> and >=.
const fileRedirection =
  /(?<![=\->])[12]?>>?(?![>&=])\s*(?!(?:nul|\/dev\/null|\$null)(?=$|[\s;&|)]))[^\s;&|)]/i;

const rules = [
  riskyCommandPattern,
  shortNameAtStart,
  downloadsCode,
  distinctiveNames,
  recursiveOwnership,
  findWithAction,
  encodedPowerShell,
  pipeIntoShell,
  fileRedirection,
];

export function isRiskyCommand(command: string): boolean {
  return rules.some((rule) => rule.test(command));
}
