# Shared by the include-layer checks (scripts/check-*-layers), sourced, not
# run: the source files a check reads and the project headers each includes.

# Every .cpp and .hpp matching the pathspecs "$@", tracked or new and not yet
# added (so that a check also works before a commit), NUL-separated.
layer_sources() {
  git ls-files -z --cached --others --exclude-standard -- "$@"
}

# The paths below "$2/" (a component's src/, e.g. zavel-scss-eval/src) that
# file "$1" includes, one a line.
included_below() {
  sed -En "s@^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$2/([^\"]*)\".*@\\1@p" "$1"
}
