# shellcheck shell=bash
# Sourced by scripts/setup.sh: packages of a backports suite fetched through the mirror that the
# machine's own apt sources already use, so that the project names no host and works behind
# whatever mirror (or proxy, from apt's own configuration) the machine has.

# backports_source CODENAME [APT_DIR]: prints, as a deb822 stanza, the source of
# CODENAME-backports (component main) at the mirror that serves CODENAME main in the apt
# sources under APT_DIR (/etc/apt): sources.list, then sources.list.d/*.list and *.sources in
# apt's order; the first enabled "deb" entry for the suite CODENAME with the component main
# gives its URIs and its Signed-By. Fails, printing nothing, when there is none.
backports_source() {
  local codename=$1 dir=${2:-/etc/apt} f
  local -a files=()
  [ -f "$dir/sources.list" ] && files+=("$dir/sources.list")
  # apt reads the parts in C order and skips every other extension.
  while IFS= read -r f; do
    files+=("$f")
  done < <(find "$dir/sources.list.d" -maxdepth 1 -type f \( -name '*.list' -o -name '*.sources' \) \
             2>/dev/null | LC_ALL=C sort)
  [ ${#files[@]} -gt 0 ] || return 1
  awk -v codename="$codename" '
    function has(list, word,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) if (w[i] == word) return 1
      return 0
    }
    function found(uris, signed) {
      print "Types: deb"
      print "URIs: " uris
      print "Suites: " codename "-backports"
      print "Components: main"
      if (signed != "") print "Signed-By:" signed
      done = 1
      exit
    }
    # deb822: the stanza read so far, judged at its end.
    function stanza_end(   n, i, u, uris) {
      if (types != "" && tolower(enabled) != "no" && has(types, "deb") && has(suites, codename) &&
          has(comps, "main")) {
        n = split(urilist, u, /[ \t]+/)
        for (i = 1; i <= n; i++)
          if (u[i] != "" && u[i] !~ /^cdrom:/) uris = uris (uris == "" ? "" : " ") u[i]
        if (uris != "") found(uris, signed)
      }
      types = urilist = suites = comps = enabled = signed = field = ""
    }
    FNR == 1 { stanza_end() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^#/) next
      if ($0 ~ /^[ \t]*$/) { stanza_end(); next }
      if ($0 ~ /^[ \t]/) {  # a continuation line: an inline key keeps its lines
        if (field == "signed-by") signed = signed "\n" $0
        else if (field == "uris") urilist = urilist " " $0
        else if (field == "types") types = types " " $0
        else if (field == "suites") suites = suites " " $0
        else if (field == "components") comps = comps " " $0
        next
      }
      i = index($0, ":")
      if (i == 0) { field = ""; next }
      field = tolower(substr($0, 1, i - 1))
      value = substr($0, i + 1)
      sub(/^[ \t]+/, "", value)
      sub(/[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") urilist = value
      else if (field == "suites") suites = value
      else if (field == "components") comps = value
      else if (field == "enabled") enabled = value
      else if (field == "signed-by") signed = (value == "" ? "" : " " value)
      next
    }
    {  # one line: deb [options] uri suite component...
      line = $0
      sub(/#.*/, "", line)
      n = split(line, t, /[ \t]+/)
      k = 1
      if (t[k] == "") k++
      if (t[k] != "deb") next
      k++
      opts = ""
      if (substr(t[k], 1, 1) == "[") {
        while (k <= n) {
          opts = opts " " t[k]
          if (t[k++] ~ /\]$/) break
        }
      }
      if (k + 1 > n || t[k + 1] != codename) next
      line_comps = ""
      for (i = k + 2; i <= n; i++) line_comps = line_comps " " t[i]
      if (!has(line_comps, "main")) next
      gsub(/\[|\]/, " ", opts)
      m = split(opts, o, /[ \t]+/)
      keys = ""
      for (i = 1; i <= m; i++)
        if (tolower(substr(o[i], 1, 10)) == "signed-by=") {
          keys = substr(o[i], 11)
          gsub(/,/, " ", keys)  # a list: commas on one line, blanks in a stanza
          keys = " " keys
        }
      found(t[k], keys)
    }
    END { if (!done) stanza_end(); if (!done) exit 1 }
  ' "${files[@]}"
}

# fetch_backport PACKAGE CODENAME DIR [APT_DIR]: downloads PACKAGE from CODENAME-backports
# through the machine's mirror into DIR, with a private list and private state in DIR (the
# machine's apt sources and lists stay as they are), and unpacks it into DIR/x. Fails when
# the machine's sources name no mirror for CODENAME main or the fetch fails.
fetch_backport() {
  local package=$1 codename=$2 dir=$3 apt_dir=${4:-/etc/apt}
  mkdir -p "$dir/lists/partial" "$dir/archives/partial"
  backports_source "$codename" "$apt_dir" >"$dir/backports.sources" || {
    echo "setup: no apt source of $codename main on this machine to take the mirror from" >&2
    return 1
  }
  local -a apto=(-o "Dir::Etc::sourcelist=$dir/backports.sources" -o Dir::Etc::sourceparts=/dev/null
                 -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache::Archives=$dir/archives"
                 -o APT::Sandbox::User=root -q)
  apt-get "${apto[@]}" update >/dev/null &&
    (cd "$dir" && apt-get "${apto[@]}" download "$package" >/dev/null) &&
    dpkg-deb -x "$dir/${package}"_*.deb "$dir/x"
}
