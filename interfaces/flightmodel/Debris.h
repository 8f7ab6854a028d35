#pragma once
// What breaks off an aeroplane: the item that left (the current item), the items that went with
// it, and its pose and motion at the moment it left. A default record (no current item) makes a
// whole aeroplane of a new one.
#include "interfaces/flightmodel/Vector3D.h"

#include <memory>
#include <vector>

namespace TVK
{
class CItem;
struct SAeroplaneData;

struct SDebris
{
  // The source aeroplane's item count; m_Items holds one entry per item, null for those that
  // stayed. The items belong to the source aeroplane and live as long as it does.
  int m_iNumItems = 0;
  std::vector<CItem*> m_Items;
  // 0: none.
  int m_iCurrentItem = 0;
  std::shared_ptr<const SAeroplaneData> m_pData;
  // kg, and the centre of the lost mass in the source's own axes.
  double m_dMass = 0.0;
  CVector3D m_CenterOfMass_acs;
  // World pose and motion of that centre.
  CVector3D m_Position;
  double m_Quaternion[4] = {1.0, 0.0, 0.0, 0.0};
  CVector3D m_Velocity;
  CVector3D m_RotationSpeed_ocs;

  // Null unless the current item is in range and present.
  CItem* getCurrentItem() const
  {
    return m_iCurrentItem > 0 && m_iCurrentItem < m_iNumItems && m_iCurrentItem < int(m_Items.size())
             ? m_Items[std::size_t(m_iCurrentItem)]
             : nullptr;
  }
  bool contains(int item) const { return item >= 0 && item < int(m_Items.size()) && m_Items[std::size_t(item)]; }
};
} // namespace TVK
