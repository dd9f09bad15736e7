#!/usr/bin/python3
"""Writes heat_map_matplotlib.pdf: a chart title, a subtitle and 24 axis
labels over a 60 x 60 heat map that matplotlib draws as 3,600 filled vector
cells (pcolormesh). Needs python3-matplotlib."""
import math
import os

import matplotlib

matplotlib.use("pdf")
matplotlib.rcParams["pdf.fonttype"] = 42  # TrueType, as charts are usually embedded
import matplotlib.pyplot as plt

HERE = os.path.dirname(os.path.abspath(__file__))
values = [[math.sin(i / 7.0) * math.cos(j / 5.0) for j in range(60)] for i in range(60)]
fig, ax = plt.subplots(figsize=(6, 6))
ax.pcolormesh(values, cmap="viridis", edgecolors="none")
fig.suptitle("Heat map of cells", fontsize=14)
ax.set_title("Sample grid", fontsize=10)
ax.set_xticks(range(0, 60, 5))
ax.set_yticks(range(0, 60, 5))
fig.savefig(os.path.join(HERE, "heat_map_matplotlib.pdf"), metadata={"CreationDate": None})
