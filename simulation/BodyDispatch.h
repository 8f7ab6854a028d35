#pragma once
// The body step of a world frame: every enabled body by its update class. Lists 0 and 1 go to
// the worker pool in turn, class 2 runs on the calling thread while the workers finish list 1,
// then lists 3 and 4 go to the pool, and the step ends when the pool is idle. So class-2 updates
// must not touch class-1 bodies.
//
// TBody needs isEnabled(), getUpdateClass() and update(float); TPool needs
// dispatch(const TBody**, int) (which first joins the batch before it) and join(). The pool's job
// updates one body by the same step.
#include "base/QuickVector.h"

namespace SimulationSystem
{
constexpr int UPDATE_CLASS_COUNT = 5;
// The class that runs on the simulation thread; what a body outside 0 to 4 is taken for.
constexpr int UPDATE_CLASS_LOCAL = 2;

template <class TBody>
int bodyUpdateClass(const TBody& body)
{
  int updateClass = body.getUpdateClass();
  return updateClass >= 0 && updateClass < UPDATE_CLASS_COUNT ? updateClass : UPDATE_CLASS_LOCAL;
}

// alone(i, body) answers whether the body at slot i of the list took this frame's step in a pass
// of its own (the world's store pass); those are left out.
template <class TBody, class TPool, class TAlone>
void updateBodiesByClass(const CQuickVector<TBody*>& bodies, CQuickVector<TBody*> (&lists)[UPDATE_CLASS_COUNT],
                         TPool& pool, float dt, TAlone&& alone)
{
  for (auto& list : lists)
    list.clear();
  const int count = bodies.size();
  for (int i = 0; i < count; ++i)
  {
    TBody* body = bodies[i];
    if (alone(i, body) || !body->isEnabled())
      continue;
    lists[bodyUpdateClass(*body)].push_back(body);
  }
  auto dispatch = [&pool](const CQuickVector<TBody*>& list) {
    if (!list.empty())
      pool.dispatch(list.data(), list.size());
  };
  dispatch(lists[0]);
  dispatch(lists[1]);
  // Only the class-2 bodies are looked at again: the workers may be changing the others now.
  for (TBody* body : lists[UPDATE_CLASS_LOCAL])
  {
    if (body->isEnabled())
      body->update(dt);
  }
  lists[UPDATE_CLASS_LOCAL].clear();
  dispatch(lists[3]);
  dispatch(lists[4]);
  pool.join();
}
} // namespace SimulationSystem
