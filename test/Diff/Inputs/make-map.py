"""Writes om-eval JSON of a memory map of N regions, edited as asked:
make-map.py N [insert=I] [size=I:S] [drop=I] [rename] [class=I:NAME]."""
import json
import sys

n = int(sys.argv[1])
regions = [{"class": "Region", "fields": {"base": i * 4096, "size": 4096}}
           for i in range(n)]
fields = {"regions": regions, "name": "map"}
for edit in sys.argv[2:]:
    key, _, arg = edit.partition("=")
    if key == "insert":
        regions.insert(int(arg), {"class": "Region",
                                  "fields": {"base": 1, "size": 2}})
    elif key == "size":
        i, s = arg.split(":")
        regions[int(i)]["fields"]["size"] = int(s)
    elif key == "drop":
        del regions[int(arg)]
    elif key == "rename":
        del fields["name"]
        fields["vendor"] = "x"
    elif key == "class":
        i, name = arg.split(":")
        regions[int(i)]["class"] = name
print(json.dumps({"class": "Map", "fields": fields}, indent=1))
