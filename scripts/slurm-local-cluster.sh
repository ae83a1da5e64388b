#!/usr/bin/env bash
# A Slurm of several nodes on this one machine, all of its files in one folder, to run array jobs for real.
#
#   scripts/slurm-local-cluster.sh start FOLDER [--nodes N] [--cpus C] [--guard PID]
#       installs the Debian packages that are missing, writes FOLDER/slurm.conf (free loopback ports of its own,
#       a munge key and socket of its own, so it meets no other Slurm or munge on the machine), starts munged,
#       slurmctld and one slurmd per node (n1 ... nN, default 3, of C CPUs each: default 2, fewer when the
#       machine has fewer than 2 cores a node) and waits until every node is idle.
#       Then: SLURM_CONF=FOLDER/slurm.conf sbatch ...
#       With --guard PID, the cluster stops itself once process PID has ended, however it ended: a test that
#       is killed leaves no daemon behind.
#   scripts/slurm-local-cluster.sh stop FOLDER
#       cancels the jobs still there, then stops each daemon by the PID it wrote.
#   scripts/slurm-local-cluster.sh lose-node FOLDER NODE
#       what a node that dies does: SIGKILLs its slurmd, its step daemons and everything they started, by PID.
#   scripts/slurm-local-cluster.sh return-node FOLDER NODE
#       starts the node's slurmd again and waits until the node takes work.
#
# Every daemon listens on 127.0.0.1 only. Needs root (the daemons run as root, slurm and munge). No cgroups:
# --mem is scheduled, not enforced.
# Exit status: 0 done, 1 it failed (the daemons' logs are shown), 2 usage, 3 the packages cannot be installed.
set -euo pipefail

usage() {
  echo "usage: $0 start FOLDER [--nodes N] [--cpus C] [--guard PID] | stop FOLDER | lose-node FOLDER NODE" \
    "| return-node FOLDER NODE" >&2
  exit 2
}
[ $# -ge 2 ] || usage
action=$1
folder=$(realpath -m "$2")
shift 2
self=$(realpath "$0")
conf=$folder/slurm.conf
run=$folder/run
export SLURM_CONF=$conf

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

nodes() { sed -n 's/^NodeName=\([^ ]*\) .*/\1/p' "$conf"; }
# Node states that take work: a node that is running jobs counts.
node_ready() { sinfo -h -n "$1" -o %T 2>/dev/null | grep -Eqx 'idle|mixed|allocated'; }
all_idle() { [ -z "$(sinfo -h -N -o %T 2>/dev/null | grep -vx idle)" ] && [ -n "$(sinfo -h -N -o %T 2>/dev/null)" ]; }

show_logs() {
  local log
  for log in "$run"/*.log "$folder"/munge/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    tail -n 20 "$log" >&2
  done
}

# The start time of process $1 (field 22 of its stat, counted after the command name, which may hold spaces).
started_at() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}

# Whether process $1 runs: a zombie, not yet reaped by an init that reaps slowly, does not.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# The guard: waits until process $1 (started at $2) and the start that made the guard ($3) have both ended,
# then stops the cluster. Started by start in a session of its own, so that it outlives whatever kills them.
watch() {
  local guarded=$1 guarded_start=$2 starter=$3
  echo $$ >"$run/guard.pid"
  while [ "$(started_at "$guarded" || true)" = "$guarded_start" ] || alive "$starter"; do
    sleep 1
  done
  rm -f "$run/guard.pid"
  echo "$(date -u +%FT%TZ) process $guarded has ended: stopping the cluster"
  stop
  echo "$(date -u +%FT%TZ) stopped"
}

start_guard() {
  local guarded=$1 guarded_start
  guarded_start=$(started_at "$guarded") || { echo "$0: --guard $guarded: no such process" >&2; exit 2; }
  setsid -f "$self" watch "$folder" "$guarded" "$guarded_start" $$ </dev/null >>"$run/guard.log" 2>&1
}

write_conf() {
  local nodes=$1 cpus=$2 memory=$3 host node
  host=$(hostname -s)
  cat >"$conf" <<EOF
ClusterName=evlocal
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
# Every daemon binds 127.0.0.1, not every interface.
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
SlurmUser=slurm
AuthType=auth/munge
# A requeued task may start again 10 s after it ended, not 120 s: the credentials' lifetime sets that delay.
AuthInfo=socket=$folder/munge/socket,cred_expire=10
StateSaveLocation=$folder/state
# %n: each node has a spool folder, a PID file and a log of its own.
SlurmdSpoolDir=$folder/spool/%n
SlurmctldPidFile=$run/slurmctld.pid
SlurmdPidFile=$run/slurmd-%n.pid
SlurmctldLogFile=$run/slurmctld.log
SlurmdLogFile=$run/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
# No accounting database: each task's end is a line of this file, the ends of a requeued task's first runs too.
JobCompType=jobcomp/filetxt
JobCompLoc=$run/finished-tasks.txt
ReturnToService=2
# Finished jobs stay known to scontrol for ten minutes.
MinJobAge=600
# A cancelled job's processes have 10 s after SIGTERM before SIGKILL.
KillWait=10
# A node whose slurmd stops answering is set DOWN within half a minute.
SlurmdTimeout=10
EOF
  for node in $(seq 1 "$nodes"); do
    echo "NodeName=n$node NodeHostname=localhost NodeAddr=127.0.0.1 Port=$(free_port) CPUs=$cpus" \
      "RealMemory=$memory State=UNKNOWN" >>"$conf"
  done
  echo "PartitionName=batch Nodes=ALL Default=YES MaxTime=INFINITE State=UP" >>"$conf"
}

start() {
  local nodes=3 cpus="" guarded=""
  while [ $# -gt 0 ]; do
    case $1 in
      --nodes) nodes=${2:?}; shift 2 ;;
      --cpus) cpus=${2:?}; shift 2 ;;
      --guard) guarded=${2:?}; shift 2 ;;
      *) usage ;;
    esac
  done
  [[ $nodes =~ ^[1-9][0-9]*$ ]] || usage
  [ "$(id -u)" -eq 0 ] || { echo "$0: the daemons need root" >&2; exit 1; }
  [ -f "$run/slurmctld.pid" ] && { echo "$0: a cluster runs in $folder already" >&2; exit 1; }
  install_missing
  mkdir -p "$folder"
  # The daemons' users reach their files through it.
  chmod 0755 "$folder"
  install -d -o slurm -g slurm -m 0755 "$run" "$folder/state"
  [ -z "$guarded" ] || start_guard "$guarded"
  install -d -o munge -g munge -m 0755 "$folder/munge"
  install -d -o root -g root -m 0755 "$folder/spool"

  # Nodes share the machine's cores and memory; a node never claims more than the machine has.
  local cores memory
  cores=$(nproc)
  [ -n "$cpus" ] || cpus=$(( cores / nodes >= 2 ? 2 : (cores / nodes > 0 ? cores / nodes : 1) ))
  [ "$cpus" -le "$cores" ] || cpus=$cores
  memory=$(( $(slurmd -C | sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p') / nodes ))
  write_conf "$nodes" "$cpus" "$memory"

  local key=$folder/munge/munge.key
  [ -f "$key" ] || runuser -u munge -- mungekey --create --keyfile="$key"
  runuser -u munge -- /usr/sbin/munged --socket="$folder/munge/socket" --key-file="$key" \
    --pid-file="$folder/munge/munged.pid" --log-file="$folder/munge/munged.log" --seed-file="$folder/munge/seed"
  munge --socket="$folder/munge/socket" -n | unmunge --socket="$folder/munge/socket" >/dev/null

  # -c: a cluster that starts anew, whatever an earlier one in this folder left in its state.
  /usr/sbin/slurmctld -c -f "$conf"
  local node
  for node in $(nodes); do
    /usr/sbin/slurmd -f "$conf" -N "$node"
  done
  if ! wait_for 60 all_idle; then
    echo "$0: the nodes did not all become idle within 60 s:" >&2
    sinfo -N >&2 || true
    show_logs
    stop
    exit 1
  fi
  echo "Slurm is up, $(nodes | wc -l) nodes of $cpus CPUs: SLURM_CONF=$conf"
}

# The processes of a node's job steps: its step daemons, found by the sockets they hold in the node's spool
# folder, and everything they started.
node_processes() {
  local spool=$folder/spool/$1 inodes=() inode found=()
  mapfile -t inodes < <(awk -v dir="$spool/" 'index($NF, dir) == 1 { print $7 }' /proc/net/unix)
  [ ${#inodes[@]} -gt 0 ] || return 0
  local tests=()
  for inode in "${inodes[@]}"; do
    tests+=(-o -lname "socket:\\[$inode\\]")
  done
  mapfile -t found < <(find /proc/[0-9]*/fd -maxdepth 1 \( -false "${tests[@]}" \) -printf '%h\n' 2>/dev/null |
    cut -d/ -f3 | sort -u)
  [ ${#found[@]} -gt 0 ] || return 0
  # Their descendants, from the table of parents.
  ps -e -o pid=,ppid= | awk -v roots="${found[*]}" '
    BEGIN { n = split(roots, r, " "); for (i = 1; i <= n; i++) keep[r[i]] = 1 }
    { parent[$1] = $2 }
    END {
      do { grew = 0; for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; grew = 1 } } while (grew)
      for (p in keep) print p
    }'
}

lose_node() {
  local node=$1 pid victims
  grep -q "^NodeName=$node " "$conf" || { echo "$0: no node $node in $conf" >&2; exit 2; }
  # The step daemons first: once slurmd is gone nothing starts new ones.
  victims=$(node_processes "$node" | tr '\n' ' ')
  pid=$(cat "$run/slurmd-$node.pid" 2>/dev/null || true)
  kill -KILL $pid $victims 2>/dev/null || true
  echo "node $node lost: killed slurmd ${pid:-(not running)} and the processes of its tasks: ${victims:-none}"
}

return_node() {
  local node=$1
  grep -q "^NodeName=$node " "$conf" || { echo "$0: no node $node in $conf" >&2; exit 2; }
  rm -f "$run/slurmd-$node.pid"
  /usr/sbin/slurmd -f "$conf" -N "$node"
  if ! wait_for 60 node_ready "$node"; then
    echo "$0: node $node did not take work again within 60 s" >&2
    sinfo -N >&2 || true
    exit 1
  fi
}

# Stops the process whose PID is in the file, and waits for it to end.
stop_daemon() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  if [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; then
    wait_for 20 eval "! alive $pid" || kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

no_jobs() { [ -z "$(squeue -h -o %A 2>/dev/null)" ]; }

stop() {
  local guard node
  guard=$(cat "$run/guard.pid" 2>/dev/null || true)
  [ -z "$guard" ] || [ "$guard" = $$ ] || { kill -TERM "$guard" 2>/dev/null || true; rm -f "$run/guard.pid"; }
  if [ -f "$run/slurmctld.pid" ] && ! no_jobs; then
    # Their processes outlive slurmd: they end first.
    squeue -h -o %A | sort -u | xargs -r scancel
    wait_for 40 no_jobs || echo "$0: jobs still there after 40 s" >&2
  fi
  [ -f "$conf" ] || return 0
  for node in $(nodes); do
    stop_daemon "$run/slurmd-$node.pid"
    # A task that outlived its cancel (its node was lost, say) ends with its node.
    node_processes "$node" | xargs -r kill -KILL 2>/dev/null || true
  done
  stop_daemon "$run/slurmctld.pid"
  stop_daemon "$folder/munge/munged.pid"
}

case $action in
  start) start "$@" ;;
  stop) [ $# -eq 0 ] || usage; stop ;;
  lose-node) [ $# -eq 1 ] || usage; lose_node "$1" ;;
  return-node) [ $# -eq 1 ] || usage; return_node "$1" ;;
  watch) [ $# -eq 3 ] || usage; watch "$@" ;;
  *) usage ;;
esac
