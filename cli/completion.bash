# Bash completion for geoshift, installed as
# /usr/share/bash-completion/completions/geoshift: the options and the maps.
#
# The options are read from the program's own --help, so that the list cannot drift from
# the parser: a help line that starts with an option names it ("  -j, --jobs=N  ..."), and
# the words after "=" or a blank in that column are its value ("FILE", "DIR" and "PATH"
# values are completed as paths, --svg=FILE's picture among them; a value in small letters
# is a word the option takes as it is, offered with the others its help lines give, as
# "--fit-model=full" and "--fit-model=similarity"; other values are left to the user). The
# maps are the
# files whose names end in .mif in any letter case, and the folders that may hold them.
# See docs/behaviour.md, "Bash completion".

# The options of the given program, one a line: "NAME VALUE" (VALUE empty for a flag).
_geoshift_options() {
  local line column item name value takes
  local -a items seen=()
  while IFS= read -r line; do
    [[ $line =~ ^[[:space:]]+(-[^[:space:]].*)$ ]] || continue
    column=${BASH_REMATCH[1]}
    column=${column%%  *}  # the option column ends at the first two blanks
    IFS=',' read -r -a items <<<"$column"
    takes=
    for item in "${items[@]}"; do
      item=${item# }
      if [[ $item == *=* ]]; then
        takes=${item#*=}
      elif [[ $item == *' '* ]]; then
        takes=${item#* }
      fi
    done
    for item in "${items[@]}"; do
      item=${item# }
      name=${item%%[= ]*}
      # An option the help names twice (two forms of its value) is offered once, but each
      # word it takes is kept.
      if [[ " ${seen[*]} " == *" $name "* ]]; then
        [[ $takes =~ ^[a-z]+$ ]] && printf '%s %s\n' "$name" "$takes"
        continue
      fi
      seen+=("$name")
      printf '%s %s\n' "$name" "$takes"
    done
  done < <("$1" --help 2>/dev/null)
}

_geoshift() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]}
  COMPREPLY=()

  # "--option=value" arrives as three words where "=" breaks words, as it does by default.
  local valueOf=
  if [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    valueOf=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    valueOf=${cur%%=*}
    cur=${cur#*=}
  elif [[ $prev == -* ]]; then
    valueOf=$prev
  fi

  local -a names=() values=()
  local name value
  while read -r name value; do
    names+=("$name")
    values+=("$value")
  done < <(_geoshift_options "$program")

  # A word after "--" is always a map.
  local i endOfOptions=0
  for ((i = 1; i < COMP_CWORD; ++i)); do
    [[ ${COMP_WORDS[i]} == -- ]] && endOfOptions=1
  done

  if ((!endOfOptions)) && [[ -n $valueOf ]]; then
    local words= taken=0
    for ((i = 0; i < ${#names[@]}; ++i)); do
      [[ ${names[i]} == "$valueOf" && -n ${values[i]} ]] || continue
      taken=1
      case ${values[i]} in
        *FILE* | *DIR* | *PATH*) compopt -o filenames 2>/dev/null
                                 mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                                 return 0 ;;
      esac
      [[ ${values[i]} =~ ^[a-z]+$ ]] && words+=" ${values[i]}"
    done
    if ((taken)); then
      [[ -n $words ]] && mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
      return 0
    fi
  fi

  if ((!endOfOptions)) && [[ $cur == -* ]]; then
    local offer
    for ((i = 0; i < ${#names[@]}; ++i)); do
      [[ ${names[i]} == "$cur"* ]] || continue
      # A long option that takes a value is offered with its "=", the value typed after it.
      offer=${names[i]}
      [[ $offer == --* && -n ${values[i]} ]] && offer+="="
      # An option listed once for each word it takes is offered once.
      [[ " ${COMPREPLY[*]} " == *" $offer "* ]] || COMPREPLY+=("$offer")
    done
    [[ ${COMPREPLY[*]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
  fi

  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -X '!*.[mM][iI][fF]' -- "$cur"; compgen -d -- "$cur")
  return 0
}

complete -F _geoshift geoshift
