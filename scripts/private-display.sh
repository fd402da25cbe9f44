# Sourced by the bash test scripts: start_private_display starts Xvfb on a display number
# the server itself found free (-displayfd), so a run never shares another run's server.
# Xvfb writes the number only once it accepts clients; if it ends first, the read sees the
# end of the pipe and the caller is told why. Sets xvfb_pid and exports DISPLAY.
start_private_display() {
  local dir number=""
  dir=$(mktemp -d "${TMPDIR:-/tmp}/cv-xvfb.XXXXXX")
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>"$dir/log" &
  xvfb_pid=$!
  read -r -t 120 number <"$dir/display" || true
  if [ -z "$number" ]; then
    echo "Xvfb did not start: $(cat "$dir/log")" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$dir"
    return 1
  fi
  rm -rf "$dir"
  export DISPLAY=":$number"
}
