# shellcheck shell=bash disable=SC2034  # build and jobs are for the sourcing script
# What quick-start.sh and run-tests.sh share; sourced, not run.

# build_dir DIR: sets build to DIR as an absolute path, so that it can never be read as
# an option, and jobs to the number of parallel build jobs: JOBS if it is a number, else
# the number of cores.
build_dir() {
  case $1 in
    /*) build=$1 ;;
    *) build=$PWD/$1 ;;
  esac
  if [[ ${JOBS:-} =~ ^[1-9][0-9]*$ ]]; then
    jobs=$JOBS
  else
    jobs=$(nproc)
  fi
}

# file_url PATH: the file:// address of an existing file, its bytes outside [A-Za-z0-9/._~-]
# percent-encoded.
file_url() {
  local path url="file://" byte i
  path=$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")
  local LC_ALL=C
  for ((i = 0; i < ${#path}; i++)); do
    byte=${path:i:1}
    case $byte in
      [A-Za-z0-9/._~-]) url+=$byte ;;
      *) url+=$(printf '%%%02X' "'$byte") ;;
    esac
  done
  printf '%s\n' "$url"
}
