#!/usr/bin/env python3
"""Point-mass flight of a projectile from its configuration, integrated with scipy's ODE solver:
writes the time of flight and the drop at each distance of a flat shot from sea level."""
import math
import sys

from scipy.integrate import solve_ivp

GRAVITY = 9.80665
SEA_DENSITY = 1.225
SCALE_HEIGHT = 9500.0
SOUND_SPEED = 340.294


def read_config(path):
    values = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.split("//")[0]
            if "=" in line:
                key, value = (part.strip() for part in line.split("=", 1))
                try:
                    values[key] = float(value)
                except ValueError:
                    pass
    return values


def drag_coefficient(c, mach):
    if mach <= c["Mkr"]:
        return c["Cx_0"]
    if mach <= 1.0:
        return c["Cx_0"] + (c["Cx_max"] - c["Cx_0"]) * (mach - c["Mkr"]) / (1.0 - c["Mkr"])
    if mach < c["Mmax"]:
        return c["Cx_max"] + (c["Cx_1"] - c["Cx_max"]) * (mach - 1.0) / (c["Mmax"] - 1.0)
    return c["Cx_1"]


def main():
    config, out = sys.argv[1], sys.argv[2]
    c = read_config(config)
    area = math.pi * c["R"] ** 2
    mass = c["Mass"]

    def motion(_, s):
        x, y, vx, vy = s
        speed = math.hypot(vx, vy)
        rho = SEA_DENSITY * math.exp(-y / SCALE_HEIGHT)
        k = 0.5 * rho * drag_coefficient(c, speed / SOUND_SPEED) * area / mass * speed
        return [vx, vy, -k * vx, -GRAVITY - k * vy]

    distances = [100.0, 300.0, 500.0, 1000.0]
    events = []
    for d in distances:
        event = lambda _, s, d=d: s[0] - d
        event.terminal = d == distances[-1]
        events.append(event)
    flight = solve_ivp(motion, (0.0, 10.0), [0.0, 0.0, c["DefaultStartSpeed"], 0.0], method="DOP853",
                       events=events, rtol=1e-10, atol=1e-9)
    with open(out, "w") as f:
        f.write("# distance_m time_s drop_m\n")
        for d, times, states in zip(distances, flight.t_events, flight.y_events):
            f.write(f"{d:.1f} {times[0]:.9f} {-states[0][1]:.9f}\n")


if __name__ == "__main__":
    main()
