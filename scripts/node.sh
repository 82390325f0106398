# Which Node.js the scripts run, and whether it will do. Sourced by the scripts.

# What the page's tools take: Vite 7 needs 20.19+ or 22.12+, the lint's parser 20.19+, 22.13+
# or 24+.
node_fits() { # version as `node --version` prints it
  [[ $1 =~ ^v([0-9]+)\.([0-9]+)\. ]] || return 1
  local major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]}
  ((major == 20 && minor >= 19 || major == 22 && minor >= 13 || major >= 24))
}

# Quiet when node and npm on PATH will do; otherwise says in one line what is needed, and fails.
node_check() {
  local version npm="npm"
  version=$(node --version 2>/dev/null) || version=""
  command -v npm >/dev/null || npm="no npm"
  if node_fits "$version" && [ "$npm" = npm ]; then return 0; fi
  echo "KorvanQX needs Node.js 20.19+, 22.13+ or 24+ with npm to build its page; found node ${version:-none} and $npm"
  return 1
}

# The Node.js and npm that scripts/deps.sh brought into the tree's build/node, when it had to,
# go first on PATH for everything the scripts start: npm, the page's build inside cmake, the suites.
use_build_node() { # source tree
  local bin=$1/build/node/node_modules/.bin
  [ -x "$bin/node" ] || return 0
  case ":$PATH:" in *":$bin:"*) return 0 ;; esac
  export PATH="$bin:$PATH"
}
