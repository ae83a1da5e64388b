#!/usr/bin/env bash
# A Slurm of one node, all of its files in one folder, to run array jobs for real on this machine.
#
#   scripts/slurm-single-node.sh start FOLDER
#       installs the Debian packages that are missing, writes FOLDER/slurm.conf (free ports of its own, a munge
#       key and socket of its own, so it meets no other Slurm or munge on the machine), starts munged,
#       slurmctld and slurmd and waits until the node is idle. Then: SLURM_CONF=FOLDER/slurm.conf sbatch ...
#   scripts/slurm-single-node.sh stop FOLDER
#       cancels the jobs still there, then stops each daemon by the PID it wrote.
#
# Needs root (the daemons run as root, slurm and munge). No cgroups: --mem is scheduled, not enforced.
# Exit status: 0 up (or stopped), 1 it failed (the daemons' logs are shown), 3 the packages cannot be installed.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop FOLDER" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
folder=$(realpath -m "$2")
conf=$folder/slurm.conf
run=$folder/run

# The packages the cluster needs, installed only when missing.
install_missing() {
  local missing=() p
  for p in slurmctld slurmd slurm-client munge; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  # The packages' own start of their services is refused where there is no init system: harmless.
  apt-get install -y -qq --no-install-recommends "${missing[@]}" 2>&1 | grep -v "policy-rc.d denied" || true
  for p in "${missing[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      { echo "$p could not be installed" >&2; exit 3; }
  done
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

node_idle() { [ "$(SLURM_CONF=$conf sinfo -h -o %T 2>/dev/null)" = "idle" ]; }

show_logs() {
  local log
  for log in "$run"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    tail -n 20 "$log" >&2
  done
}

start() {
  [ "$(id -u)" -eq 0 ] || { echo "$0: the daemons need root" >&2; exit 1; }
  install_missing
  mkdir -p "$folder"
  # The daemons' users reach their files through it.
  chmod 0755 "$folder"
  install -d -o munge -g munge -m 0755 "$folder/munge"
  install -d -o slurm -g slurm -m 0755 "$run" "$folder/state"
  install -d -o root -g root -m 0755 "$folder/spool"

  local key=$folder/munge/munge.key
  [ -f "$key" ] || runuser -u munge -- mungekey --create --keyfile="$key"
  runuser -u munge -- /usr/sbin/munged --socket="$folder/munge/socket" --key-file="$key" \
    --pid-file="$folder/munge/munged.pid" --log-file="$folder/munge/munged.log" --seed-file="$folder/munge/seed"
  munge --socket="$folder/munge/socket" -n | unmunge --socket="$folder/munge/socket" >/dev/null

  local host node
  host=$(hostname -s)
  node=$(slurmd -C | head -n 1)
  cat >"$conf" <<EOF
ClusterName=evsingle
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=slurm
AuthType=auth/munge
AuthInfo=socket=$folder/munge/socket
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$run/slurmctld.pid
SlurmdPidFile=$run/slurmd.pid
SlurmctldLogFile=$run/slurmctld.log
SlurmdLogFile=$run/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
# Finished jobs stay known to scontrol for ten minutes: there is no accounting database.
MinJobAge=600
# A cancelled job's processes have 10 s after SIGTERM before SIGKILL.
KillWait=10
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=batch Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF

  /usr/sbin/slurmctld -f "$conf"
  /usr/sbin/slurmd -f "$conf"
  if ! wait_for 60 node_idle; then
    echo "$0: the node did not become idle within 60 s" >&2
    show_logs
    stop
    exit 1
  fi
  echo "Slurm is up: SLURM_CONF=$conf"
}

# Stops the process whose PID is in the file, and waits for it to end.
stop_daemon() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  if [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; then
    wait_for 20 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

no_jobs() { [ -z "$(SLURM_CONF=$conf squeue -h -o %A 2>/dev/null)" ]; }

stop() {
  if [ -f "$run/slurmctld.pid" ] && ! no_jobs; then
    # Their processes outlive slurmd: they end first.
    SLURM_CONF=$conf squeue -h -o %A | sort -u | xargs -r env SLURM_CONF="$conf" scancel
    wait_for 40 no_jobs || echo "$0: jobs still there after 40 s" >&2
  fi
  stop_daemon "$run/slurmd.pid"
  stop_daemon "$run/slurmctld.pid"
  stop_daemon "$folder/munge/munged.pid"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
