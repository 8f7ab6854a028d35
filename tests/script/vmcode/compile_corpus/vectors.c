/* OnUpdate moves position by half the velocity, then overwrites its x with the new length. */
position = Vec3d(1, 2, 3);
velocity = Vec3d(0.5, 0.25, 0.125);
turn = Matrix3d();
export void OnUpdate() { position = position + velocity * 0.5; l = position.length(); position.x = l; }
